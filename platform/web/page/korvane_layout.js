// The page's layout: the picture at the largest whole factor of device pixels that fits, the
// heading, controls and help beside it or below it (where the page scrolls), and full screen
// with the picture alone, letterboxed.
'use strict';

Object.assign(KorvanePage, {
  factor: 1,             // device pixels per screen pixel
  arrangement: 'beside', // 'beside', 'below' or 'full'
  sideWidth: 240,        // CSS pixels of the controls' column beside the picture
  gap: 12,               // CSS pixels between the picture and the controls, and around them

  // Browser full screen (F11) shows the page alone as the page's own full screen does.
  fullScreen() {
    return Boolean(document.fullscreenElement) ||
      window.matchMedia('(display-mode: fullscreen)').matches;
  },

  toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      const frame = document.getElementById('frame');
      if (frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
    }
  },

  // The largest whole factor of 640 x 480 device pixels within width x height CSS pixels, at
  // least 1.
  factorWithin(width, height, ratio) {
    const f = Math.floor(Math.min(width * ratio / 640, height * ratio / 480) + 1e-6);
    return Math.max(1, f);
  },

  // A CSS length rounded down to whole device pixels.
  devicePixels(length, ratio) {
    return Math.max(0, Math.floor(length * ratio + 1e-6)) / ratio;
  },

  // Chooses the arrangement and the factor, then places the picture. Margins and the controls
  // give way to the picture: they only take room that the next factor could not use.
  layOut() {
    const ratio = window.devicePixelRatio || 1;
    const page = document.getElementById('page');
    const stage = document.getElementById('stage');
    const frame = document.getElementById('frame');
    const full = this.fullScreen();
    document.body.classList.toggle('full', full);
    let factor, left = 0, top = 0, pad = this.gap;
    if (full) {
      const width = window.innerWidth, height = window.innerHeight;
      factor = this.factorWithin(width, height, ratio);
      left = this.devicePixels((width - 640 * factor / ratio) / 2, ratio);
      top = this.devicePixels((height - 480 * factor / ratio) / 2, ratio);
      this.arrangement = 'full';
    } else {
      const width = document.documentElement.clientWidth;
      const height = window.innerHeight;
      const side = this.sideWidth + this.gap;
      const beside = this.factorWithin(width - side, height, ratio);
      const below = this.factorWithin(width, height, ratio);
      const besideFits = 640 * beside / ratio + side <= width;
      this.arrangement = besideFits && beside >= below ? 'beside' : 'below';
      factor = this.arrangement === 'beside' ? beside : below;
      const pictureWidth = 640 * factor / ratio, pictureHeight = 480 * factor / ratio;
      const spareX = width - pictureWidth - (this.arrangement === 'beside' ? side : 0);
      const spareY = height - pictureHeight;
      pad = this.devicePixels(Math.min(this.gap, spareX / 2, Math.max(spareY / 2, 0)), ratio);
      if (this.arrangement === 'below') {
        left = Math.floor(Math.max(0, (width - 2 * pad - pictureWidth) / 2));
      }
    }
    this.factor = factor;
    page.classList.toggle('below', this.arrangement === 'below');
    page.style.padding = full ? '0' : pad + 'px';
    const scale = factor / ratio;
    stage.style.width = 640 * scale + 'px';
    stage.style.height = 480 * scale + 'px';
    stage.style.left = full ? left + 'px' : '';
    stage.style.top = full ? top + 'px' : '';
    frame.style.marginLeft = full ? '' : left + 'px';
    // The 640-pixel-wide canvas keeps its CSS size; its rows (480, or 350 in the 3D view) are
    // stretched to 480 CSS pixels, and the transform makes whole device pixels of them (layout
    // snaps the stage's corner to a device pixel).
    this.canvas.style.transform = 'scale(' + scale + ')';
  },

  listenToLayout() {
    const again = () => this.layOut();
    window.addEventListener('resize', again);
    document.addEventListener('fullscreenchange', again);
    window.matchMedia('(display-mode: fullscreen)').addEventListener('change', again);
    // A new device-pixel ratio (zoom, another monitor) needs a new factor.
    const watchRatio = () => {
      const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', () => {
        again();
        watchRatio();
      }, {once: true});
    };
    watchRatio();
    this.layOut();
  },
});
