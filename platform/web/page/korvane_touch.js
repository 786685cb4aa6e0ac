// Touch on the canvas as the program's two buttons: a tap is a left click, a finger that moves
// at once drags with the left button, and a long press is a right click. The Keyboard button
// brings up the on-screen keys for the program.
'use strict';

Object.assign(KorvanePage, {
  longPressMilliseconds: 500,
  dragDistance: 8,  // CSS pixels a finger moves before the touch is a drag
  touch: null,      // the touch in progress: {id, x, y, timer, kind: null, 'drag' or 'long'}

  touchAt(event) {
    if (!this.touch) return null;
    for (const touch of event.changedTouches) {
      if (touch.identifier === this.touch.id) return touch;
    }
    return null;
  },

  listenToTouch() {
    const canvas = this.canvas;
    // A touch screen's help and Keyboard button show from the start where touch is the pointer.
    if (window.matchMedia('(pointer: coarse)').matches) document.body.classList.add('touch');
    const options = {passive: false};
    canvas.addEventListener('touchstart', event => {
      event.preventDefault();  // no mouse events made up from it, no scrolling
      document.body.classList.add('touch');
      this.unlockAudio();
      if (this.touch || event.changedTouches.length === 0) return;  // one finger at a time
      const touch = event.changedTouches[0];
      this.touch = {id: touch.identifier, x: touch.clientX, y: touch.clientY, kind: null,
        timer: setTimeout(() => this.longPress(), this.longPressMilliseconds)};
      this.queue(1, touch);
    }, options);
    canvas.addEventListener('touchmove', event => {
      event.preventDefault();
      const touch = this.touchAt(event);
      if (!touch) return;
      const state = this.touch;
      if (state.kind === null &&
          Math.hypot(touch.clientX - state.x, touch.clientY - state.y) > this.dragDistance) {
        clearTimeout(state.timer);
        state.kind = 'drag';
        this.queue(2, {clientX: state.x, clientY: state.y}, {button: 0});
      }
      if (state.kind === 'drag') this.queue(1, touch);
    }, options);
    const end = event => {
      event.preventDefault();
      const touch = this.touchAt(event);
      if (!touch) return;
      const state = this.touch;
      clearTimeout(state.timer);
      this.touch = null;
      if (state.kind === null) {  // a tap: press and release where the finger was put down
        const at = {clientX: state.x, clientY: state.y};
        this.queue(2, at, {button: 0});
        this.queue(3, at, {button: 0});
      } else if (state.kind === 'drag') {
        this.queue(3, touch, {button: 0});
      }
    };
    canvas.addEventListener('touchend', end, options);
    canvas.addEventListener('touchcancel', end, options);
    this.listenToKeyboardButton();
  },

  longPress() {
    const state = this.touch;
    if (!state || state.kind !== null) return;
    state.kind = 'long';
    const at = {clientX: state.x, clientY: state.y};
    this.queue(2, at, {button: 2});
    this.queue(3, at, {button: 2});
    if (navigator.vibrate) navigator.vibrate(15);
  },

  // The on-screen keyboard types into a hidden field; its keys go to the program. Keys that
  // arrive as key presses are taken by keyDown; text that arrives only as input (an on-screen
  // keyboard's usual way) is taken here.
  listenToKeyboardButton() {
    const field = document.getElementById('keys');
    document.getElementById('keyboard').addEventListener('click', () => {
      field.focus({preventScroll: true});
    });
    field.addEventListener('input', event => {
      if (event.inputType === 'deleteContentBackward') {
        this.pushKey('Backspace');
      } else if (event.data) {
        for (const character of event.data) this.pushKey(character);
      }
      field.value = '';
    });
  },
});
