// Stores a map that arrives from outside the page (a link): under its own name, or under a free
// name when a different map of that name is stored already. A minimal version of the storage's
// own korvaneStoreIncoming(name, bytes), with the same contract.
'use strict';

// Resolves to {storedName, message}: the file name the map is stored under in the program's
// folder, and a sentence for the page saying what happened.
async function korvaneStoreIncoming(name, bytes) {
  const FS = Module.FS;
  const folder = KorvanePage.folder;
  const names = FS.readdir(folder);
  const taken = spelling => names.find(old => old.toUpperCase() === spelling.toUpperCase());
  const same = (existing) => {
    const old = FS.readFile(folder + '/' + existing);
    return old.length === bytes.length && old.every((byte, i) => byte === bytes[i]);
  };
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : name;
  const ending = dot > 0 ? name.slice(dot) : '';
  let storedName = name;
  let message = 'The link\'s map is stored as ' + name + '.';
  const existing = taken(name);
  if (existing && same(existing)) {
    return {storedName: existing, message: 'The link\'s map is ' + existing + ', stored already.'};
  }
  if (existing) {
    // The first free name of the base cut to leave room for a number, within the seven letters
    // that Load and Save take.
    for (let n = 1; ; n++) {
      const number = String(n);
      const candidate = base.slice(0, Math.max(1, 7 - number.length)) + number + ending;
      const other = taken(candidate);
      if (other && same(other)) {
        return {storedName: other, message: 'A different map named ' + existing +
          ' is stored already; the link\'s map is ' + other + ', stored before.'};
      }
      if (!other) {
        storedName = candidate;
        break;
      }
    }
    message = 'A different map named ' + existing + ' is stored already, so the link\'s map ' +
      'is stored as ' + storedName + '.';
  }
  FS.writeFile(folder + '/' + storedName, bytes);
  await KorvanePage.flush();
  return {storedName, message};
}
