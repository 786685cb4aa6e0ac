# Writes FOLDER/korvane_worker.js from TEMPLATE: the files named in FOLDER/korvane_offline.txt
# (one a line, relative to FOLDER) to be kept, and a version made from their contents.
# cmake -DFOLDER=DIR -DTEMPLATE=FILE -P make_worker.cmake
file(STRINGS ${FOLDER}/korvane_offline.txt names)
set(sums "")
set(list "")
set(separator "")
foreach(name ${names})
  file(SHA256 ${FOLDER}/${name} sum)
  string(APPEND sums "${name} ${sum}\n")
  string(APPEND list "${separator}'${name}'")
  set(separator ", ")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 KORVANE_VERSION)
# The folder's own address is the page too.
set(KORVANE_FILES "'./', ${list}")
configure_file(${TEMPLATE} ${FOLDER}/korvane_worker.js @ONLY)
