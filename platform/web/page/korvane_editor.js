// The page's text editor, in place of the external editor of the E key: the map file's text in
// a text area over the canvas, with Save and Cancel. The program waits until it is closed, then
// reads the map again as after any edit.
'use strict';

Object.assign(KorvanePage, {
  editorPath: '',
  editorCrLf: true,  // the file's lines end in CR LF, and are saved so again

  // Bytes to text one for one, so that every byte of the file comes back as it was.
  bytesToText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    }
    return text;
  },

  // Characters beyond one byte, which the file did not have, are written as UTF-8.
  textToBytes(text) {
    const out = [];
    for (const character of text) {
      const code = character.codePointAt(0);
      if (code < 256) out.push(code);
      else out.push(...new TextEncoder().encode(character));
    }
    return new Uint8Array(out);
  },

  openEditor(path) {
    const FS = Module.FS;
    const area = document.getElementById('editor-text');
    const save = document.getElementById('editor-save');
    let text = '';
    let problem = '';
    this.editorPath = path;
    this.editorCrLf = true;
    if (path === '') {
      problem = 'The map has no name yet, so there is no file to edit.';
    } else if (FS.analyzePath(path).exists) {
      try {
        text = this.bytesToText(FS.readFile(path));
        this.editorCrLf = text.includes('\r\n') || !text.includes('\n');
      } catch (error) {
        problem = path + ' cannot be read.';
      }
    }
    document.getElementById('editor-name').textContent = path === '' ? 'No file' : path;
    document.getElementById('editor-problem').textContent = problem;
    area.value = text;
    area.readOnly = problem !== '';
    save.disabled = problem !== '';
    this.editing = true;
    document.getElementById('editor').hidden = false;
    area.focus();
    area.setSelectionRange(0, 0);
    area.scrollTop = 0;
  },

  closeEditor(keep) {
    if (!this.editing) return;
    if (keep) {
      let text = document.getElementById('editor-text').value;
      if (this.editorCrLf) text = text.replace(/\r?\n/g, '\r\n');
      try {
        Module.FS.writeFile(this.editorPath, this.textToBytes(text));
      } catch (error) {
        document.getElementById('editor-problem').textContent = this.editorPath + ' cannot be written.';
        return;
      }
    }
    document.getElementById('editor').hidden = true;
    this.editing = false;
  },

  listenToEditor() {
    document.getElementById('editor-save').addEventListener('click', () => this.closeEditor(true));
    document.getElementById('editor-cancel').addEventListener('click', () => this.closeEditor(false));
    document.getElementById('editor-text').addEventListener('keydown', event => {
      if (event.key === 'Escape') this.closeEditor(false);
      if (event.key === 's' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        this.closeEditor(true);
      }
    });
  },
});
