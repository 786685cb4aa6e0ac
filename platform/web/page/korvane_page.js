// The page around Korvane's canvas: the input queue the program polls, the picture, the tones,
// the shots of a scripted run, and the program's start once its files are in place.
'use strict';

var KorvanePage = {
  state: 'loading',  // 'running' once the program has started, 'ended' after it ended
  status: null,      // the exit status once ended
  events: [],        // input the program has not taken yet
  editing: false,    // the page's text editor is open (korvane_editor.js)
  scriptBytes: null, // the script of a scripted run (?script=FILE), else null
  shots: {},         // a scripted run's shots by name: {height, pixels}
  presents: 0,       // pictures drawn so far
  beeps: 0,          // tones asked for so far
  canvas: null,
  context: null,
  image: null,        // the ImageData over the program's picture, and where that picture is
  imageBuffer: null,
  imageAddress: 0,
  audio: null,       // the AudioContext, made at the first input (browsers require one)
  audioTimer: 0,     // suspends it after the last tone
  audioEnd: 0,       // when the last waiting tone ends, in the context's time
  wake: null,        // ends the program's rest early, while it rests

  // Keys the program uses: the browser must not act on them too (no scrolling on arrows).
  programKeys: new Set(['Enter', 'Escape', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'Clear']),

  start() {
    this.canvas = document.getElementById('screen');
    // Drawn as an offscreen canvas where the browser has one: its pictures go to the screen
    // without the page's own painting each time.
    const target = this.canvas.transferControlToOffscreen ? this.canvas.transferControlToOffscreen() :
      this.canvas;
    this.context = target.getContext('2d', {alpha: false});
    this.listenToLayout();
    this.listen();
    this.listenToTouch();
    document.getElementById('again').addEventListener('click', () => location.reload());
    this.listenToTools();
    this.listenToEditor();
    this.keepForOffline();
  },

  // The service worker keeps the page's files, so that the page opens offline after one visit.
  keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('korvane_worker.js').catch(error => {
      console.warn('korvane: the page cannot be kept for offline use: ' + error.message);
    });
  },

  queue(kind, event, extra) {
    const box = this.canvas.getBoundingClientRect();
    const record = Object.assign({kind, x: event.clientX - box.left, y: event.clientY - box.top,
      width: box.width, height: box.height, button: 0, ctrl: false, meta: false, key: ''}, extra);
    const last = this.events[this.events.length - 1];
    if (kind === 1 && last && last.kind === 1) {
      this.events[this.events.length - 1] = record;  // only the latest position matters
    } else if (this.events.length < 256) {
      this.events.push(record);
    }
    if (this.wake) this.wake();
  },

  queueLeave() {
    if (this.events.length < 256) {
      this.events.push({kind: 5, x: 0, y: 0, width: 0, height: 0, button: 0, ctrl: false,
        meta: false, key: ''});
    }
    if (this.wake) this.wake();
  },

  // A key for the program, as KeyboardEvent.key names it.
  pushKey(key, ctrl = false, meta = false) {
    if (this.events.length < 256) {
      this.events.push({kind: 4, x: 0, y: 0, width: 0, height: 0, button: 0, ctrl, meta, key});
    }
    if (this.wake) this.wake();
  },

  listen() {
    const canvas = this.canvas;
    canvas.addEventListener('contextmenu', event => event.preventDefault());
    canvas.addEventListener('mousedown', event => {
      event.preventDefault();
      this.unlockAudio();
      this.queue(2, event, {button: event.button});
    });
    window.addEventListener('mouseup', event => this.queue(3, event, {button: event.button}));
    window.addEventListener('mousemove', event => this.queue(1, event));
    // Off the page the program's cursor is not drawn, and the pointer stays where it was.
    document.documentElement.addEventListener('mouseleave', () => this.queueLeave());
    window.addEventListener('keydown', event => this.keyDown(event));
  },

  keyDown(event) {
    // Keys typed into the page's own fields (the link box) stay there; the hidden field of the
    // on-screen keyboard exists only to hand its keys to the program.
    const field = event.target.tagName === 'INPUT' && event.target.id !== 'keys';
    if (this.editing || event.target.tagName === 'TEXTAREA' || field) return;
    this.unlockAudio();
    if (event.key === 'Enter' && event.altKey) {  // full screen, as in the window
      event.preventDefault();
      this.toggleFullScreen();
      return;
    }
    const shortcut = event.ctrlKey || event.metaKey;
    if (!shortcut && (event.key.length === 1 || this.programKeys.has(event.key))) {
      event.preventDefault();
    }
    this.pushKey(event.key, event.ctrlKey, event.metaKey);
  },

  // The program's rest: ended by the timer or by the next input, after the input's handler.
  rest(milliseconds, wakeUp) {
    let resting = true;
    const done = () => {
      if (!resting) return;
      resting = false;
      clearTimeout(timer);
      this.wake = null;
      wakeUp();
    };
    const timer = setTimeout(done, milliseconds);
    this.wake = () => {
      this.wake = null;
      Promise.resolve().then(done);
    };
  },

  takeEvent() {
    return this.events.shift() || null;
  },

  // Draws rows first .. first + count - 1 of the 640 x height RGBA picture at heap offset
  // address. The picture stays in the program's memory: one ImageData over it serves every
  // present until the memory grows or the picture's height changes.
  present(heap, address, height, first, count) {
    let image = this.image;
    if (!image || this.imageBuffer !== heap.buffer || this.imageAddress !== address ||
        image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, address, 640 * 4 * height), 640, height);
      this.image = image;
      this.imageBuffer = heap.buffer;
      this.imageAddress = address;
    }
    this.context.putImageData(image, 0, 0, 0, first, 640, count);
    this.presents++;
  },

  // The AudioContext is made at an input (browsers allow sound only after one) and suspended
  // while no tone plays: a running one costs the machine all the time.
  unlockAudio() {
    if (this.audio) return;
    try {
      this.audio = new AudioContext();
      this.audio.suspend();
    } catch (error) {
      this.audio = null;  // no sound on this browser; the program goes on silent
    }
  },

  // Suspends the AudioContext once the last waiting tone has ended.
  quietLater() {
    clearTimeout(this.audioTimer);
    const audio = this.audio;
    const left = this.audioEnd - audio.currentTime;
    this.audioTimer = setTimeout(() => {
      if (audio.currentTime >= this.audioEnd) audio.suspend();
      else this.quietLater();
    }, Math.max(0, left) * 1000 + 200);
  },

  // A square-wave tone after those already waiting, faded in and out over 2.5 ms so that it
  // does not click.
  beep(frequency, seconds) {
    this.beeps++;
    const audio = this.audio;
    if (!audio || audio.state === 'closed') return;
    if (audio.state === 'suspended') audio.resume();
    const now = audio.currentTime;
    const start = Math.max(now, this.audioEnd);
    if (start - now > 1) return;  // a second of tones waits already
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    const level = 6000 / 32768;
    const fade = Math.min(0.0025, seconds / 2);
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(level, start + fade);
    gain.gain.setValueAtTime(level, start + seconds - fade);
    gain.gain.linearRampToValueAtTime(0, start + seconds);
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(start + seconds);
    this.audioEnd = start + seconds;
    this.quietLater();
  },

  shot(name, pixels, height) {
    this.shots[name] = {height, pixels};
  },

  // A shot's colour numbers as base64, for a test driving the page.
  shotBase64(name) {
    const shot = this.shots[name];
    if (!shot) return null;
    let text = '';
    for (let i = 0; i < shot.pixels.length; i += 32768) {
      text += String.fromCharCode.apply(null, shot.pixels.subarray(i, i + 32768));
    }
    return btoa(text);
  },

  ended(status) {
    this.state = 'ended';
    this.status = status;
    document.getElementById('ended').hidden = false;
    this.canvas.style.cursor = 'default';  // the program no longer draws its own
    this.flush();
  },

  say(text) {
    document.getElementById('status').textContent = text;
  },

  // A note in the status area for a few seconds (failures, storage), the last four at most.
  notice(text, seconds = 6) {
    console.info('korvane: ' + text);
    const area = document.getElementById('korvane-status');
    if (!area) return;
    const line = document.createElement('div');
    line.textContent = text;
    area.appendChild(line);
    while (area.childElementCount > 4) area.firstElementChild.remove();
    setTimeout(() => line.remove(), seconds * 1000);
  },

  // A failure the program recorded in ERROR.LOG, in the log's words.
  showFailure(text) {
    this.notice(text, 6);
  },

  // The command line: ?args=WORDS, split at blanks.
  programArguments() {
    const words = new URLSearchParams(location.search).get('args');
    return words ? words.split(' ').filter(word => word !== '') : [];
  },
};

var Module = {
  arguments: KorvanePage.programArguments(),
  preRun: [() => KorvanePage.prepareFiles()],
  onRuntimeInitialized: () => {
    KorvanePage.state = 'running';
  },
  print: text => console.log(text),
  printErr: text => {
    console.error(text);
    if (text.startsWith('korvane')) KorvanePage.say(text);
  },
};

document.addEventListener('DOMContentLoaded', () => KorvanePage.start());
