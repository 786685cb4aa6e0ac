// Maps shared as links: "Share link" copies an address whose fragment carries the current map,
// and a page opened with such an address stores that map and starts with it loaded. The map is
// packed and read by the program's own code (korvane_share_fragment, korvane_read_link); the
// fragment never reaches a server.
'use strict';

Object.assign(KorvanePage, {
  lastLink: '',  // the link "Share link" made last

  // Before the program starts: an address with a fragment holds it back until the fragment's
  // map is stored, so that the program loads it as its command-line map.
  watchLink() {
    window.addEventListener('hashchange', () => {
      if (location.hash.length > 1) location.reload();  // a link pasted into this tab
    });
    if (location.hash.length <= 1 || new URLSearchParams(location.search).has('script')) return;
    Module.noInitialRun = true;
    const initialized = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = () => {
      initialized();
      this.openLink();
    };
  },

  async openLink() {
    const fragment = location.hash.slice(1);
    // A reload after this starts as usual, without storing the map again.
    history.replaceState(null, '', location.pathname + location.search);
    const words = await this.storeLinkedMap(fragment);
    Module.callMain(words || this.programArguments());
  },

  // Stores the map a link's fragment carries and says what happened; resolves to the program's
  // words that load it, or null when nothing was stored.
  async storeLinkedMap(fragment) {
    // Only the first 64 KiB are handed over: the program refuses anything longer than a link
    // can be, and a huge fragment is never copied whole.
    const text = fragment.slice(0, 65536);
    const size = text.length * 3 + 1;  // UTF-8 takes at most three bytes per UTF-16 unit
    Module.stringToUTF8(text, Module._korvane_link_buffer(size), size);
    const answer = Module.UTF8ToString(Module._korvane_read_link());
    if (!answer.startsWith('1\n')) {
      this.say(answer.slice(2));
      return null;
    }
    const end = answer.indexOf('\n', 2);
    const name = answer.slice(2, end);
    const bytes = new TextEncoder().encode(answer.slice(end + 1));
    try {
      const stored = await korvaneStoreIncoming(name + '.M3D', bytes);
      this.say(stored.message);
      // The command line's map is named from its eighth character on.
      return ['KORVANE' + stored.storedName.replace(/\.M3D$/i, '')];
    } catch (error) {
      this.say('The link\'s map could not be stored: ' + error.message);
      return null;
    }
  },

  shareLink() {
    if (this.state === 'loading') {
      this.say('Korvane has not started yet.');
      return;
    }
    const link = location.href.split('#')[0] + Module.UTF8ToString(Module._korvane_share_fragment());
    this.lastLink = link;
    const box = document.getElementById('link');
    box.value = link;
    box.hidden = false;
    const length = link.length.toLocaleString('en') + ' characters';
    const copied = navigator.clipboard ? navigator.clipboard.writeText(link) : Promise.reject();
    copied.then(() => this.say('Link copied (' + length + ').'), () => {
      box.select();
      this.say('Copy the link from the box (' + length + ').');
    });
  },

  listenToLinks() {
    document.getElementById('share').addEventListener('click', event => {
      event.currentTarget.blur();  // keys go to the program again
      this.shareLink();
    });
  },
});

KorvanePage.watchLink();
document.addEventListener('DOMContentLoaded', () => KorvanePage.listenToLinks());
