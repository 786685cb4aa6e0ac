// The page functions the web back end calls (declared in web_page.h); they hand over to the
// page's KorvanePage object (page/korvane_page.js).
mergeInto(LibraryManager.library, {
  korvane_web_next_event: function (numbers, key, keySize) {
    var event = KorvanePage.takeEvent();
    if (!event) return 0;
    var at = numbers >> 3;
    HEAPF64[at] = event.x;
    HEAPF64[at + 1] = event.y;
    HEAPF64[at + 2] = event.width;
    HEAPF64[at + 3] = event.height;
    HEAPF64[at + 4] = event.button;
    HEAPF64[at + 5] = event.ctrl ? 1 : 0;
    HEAPF64[at + 6] = event.meta ? 1 : 0;
    stringToUTF8(event.key, key, keySize);
    return event.kind;
  },

  // Rests until the time is up or input arrives, whichever comes first; the browser has its turn
  // meanwhile.
  // The program resumes as a callback of the runtime's, which takes its exit in its stride.
  korvane_web_rest__deps: ['$Asyncify', '$callUserCallback'],
  korvane_web_rest: function (milliseconds) {
    return Asyncify.handleSleep(wakeUp => {
      KorvanePage.rest(milliseconds, () => callUserCallback(wakeUp));
    });
  },

  korvane_web_present: function (rgba, height, firstRow, rows) {
    KorvanePage.present(HEAPU8, rgba, height, firstRow, rows);
  },

  korvane_web_beep: function (frequency, seconds) {
    KorvanePage.beep(frequency, seconds);
  },

  korvane_web_edit_file: function (path) {
    KorvanePage.openEditor(UTF8ToString(path));
  },

  korvane_web_editing: function () {
    return KorvanePage.editing ? 1 : 0;
  },

  korvane_web_script_text__deps: ['malloc'],
  korvane_web_script_text: function (size) {
    var bytes = KorvanePage.scriptBytes;
    if (bytes === null) return 0;
    var copy = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, copy);
    HEAPU8[copy + bytes.length] = 0;
    HEAP32[size >> 2] = bytes.length;
    return copy;
  },

  korvane_web_show_failure: function (text) {
    KorvanePage.showFailure(UTF8ToString(text));
  },

  korvane_web_shot: function (name, pixels, height) {
    KorvanePage.shot(UTF8ToString(name), HEAPU8.slice(pixels, pixels + 640 * height), height);
  },

  korvane_web_title: function (title) {
    document.title = UTF8ToString(title);
  },

  korvane_web_ended: function (status) {
    KorvanePage.ended(status);
  },
});
