// "Export map": the current map as an SVG or PNG picture of the canvas, or an OBJ or glTF model
// of its walls, made by the program's own code as korvane-export makes them.
'use strict';

Object.assign(KorvanePage, {
  // The program's number of each text format, the file's ending and its type.
  textFormats: {svg: [0, '.svg', 'image/svg+xml'], obj: [1, '.obj', 'model/obj'],
    gltf: [2, '.gltf', 'model/gltf+json']},

  exportMap(format) {
    if (this.state === 'loading') {
      this.say('Korvane has not started yet.');
      return;
    }
    const name = Module.UTF8ToString(Module._korvane_export_name());
    if (format === 'png') {
      const at = Module._korvane_export_canvas();
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer.slice(at, at + 640 * 480 * 4));
      const picture = document.createElement('canvas');
      picture.width = 640;
      picture.height = 480;
      picture.getContext('2d').putImageData(new ImageData(pixels, 640, 480), 0, 0);
      picture.toBlob(blob => this.download(name + '.png', [blob], 'image/png'), 'image/png');
    } else {
      const [number, ending, type] = this.textFormats[format];
      this.download(name + ending, [Module.UTF8ToString(Module._korvane_export_text(number))], type);
    }
    this.say('');
  },

  listenToExport() {
    document.getElementById('export').addEventListener('click', event => {
      event.currentTarget.blur();  // keys go to the program again
      this.exportMap(document.getElementById('export-format').value);
    });
  },
});

document.addEventListener('DOMContentLoaded', () => KorvanePage.listenToExport());
