// The page's side of the platform layer, run before the program (emcc --pre-js). It finds the
// program's files beside its script, keeps the data folder in IndexedDB, copies a settings.json beside the
// page into the file system, shows loading and failures, resumes audio on the first touch,
// offers full screen, and takes typing through a hidden text field.

(function () {
  'use strict';
  const script = document.currentScript;
  const base = script ? new URL('.', script.src).href : '';
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const statusText = $('status-text');
  const progress = $('status-progress');
  let failed = false;

  function fail(text) {
    failed = true;
    if (!status) return;
    status.hidden = false;
    status.classList.add('failed');
    statusText.textContent = text;
  }

  Module.canvas = $('canvas');
  Module.locateFile = (path) => base + path;

  // "Downloading data... (12/345)" while the packed content loads; "" once the program runs.
  Module.setStatus = (text) => {
    if (failed || !status) return;
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (m) {
      progress.value = (100 * Number(m[1])) / Math.max(1, Number(m[2]));
      statusText.textContent = 'Loading…';
    } else if (text === '') {
      status.hidden = true;
    }
  };
  Module.printErr = (text) => {
    console.error(text);
    // The program says so when it cannot start at all.
    const fatal = /^nimbrel: the game cannot start: (.*)$/.exec(text);
    if (fatal) fail('The game cannot start: ' + fatal[1]);
  };
  Module.onAbort = (what) => fail('The game stopped: ' + what);
  if (typeof WebAssembly !== 'object') fail('This browser cannot run the game (no WebAssembly).');

  // The data folder: loaded from IndexedDB before main runs, copied back after each write.
  let persisting = false;
  let persistAgain = false;
  Module.nimbrelPersistError = null;
  Module.nimbrelPersist = () => {
    if (persisting) {
      persistAgain = true;
      return;
    }
    persisting = true;
    FS.syncfs(false, (err) => {
      persisting = false;
      if (err) {
        Module.nimbrelPersistError = String(err);
        console.error('nimbrel: the game data could not be kept in this browser: ' + err);
      } else {
        Module.nimbrelPersistError = null;
      }
      if (persistAgain) {
        persistAgain = false;
        Module.nimbrelPersist();
      }
    });
  };
  // True while no copy is running or due (the tests wait for it before a reload).
  Module.nimbrelPersisted = () => !persisting && !persistAgain;

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('nimbrel-data');
    FS.syncfs(true, (err) => {
      if (err) console.error('nimbrel: the kept game data could not be read: ' + err);
      removeRunDependency('nimbrel-data');
    });
    // Deployment settings beside the page; none is the usual case (404).
    addRunDependency('nimbrel-settings');
    fetch(base + 'settings.json', { cache: 'no-store', credentials: 'same-origin' })
      .then((r) => {
        if (r.status === 404) return null;
        if (!r.ok) throw new Error('settings.json: HTTP ' + r.status);
        return r.arrayBuffer();
      })
      .then((bytes) => {
        if (bytes) FS.writeFile('/settings.json', new Uint8Array(bytes));
        removeRunDependency('nimbrel-settings');
      })
      .catch((e) => fail('The deployment settings could not be read (' + e.message + ').'));
  });

  // The state the browser tests read (see the program's state probe).
  Module.nimbrelProbe = () => {
    if (!Module.calledRun || typeof Module._nimbrel_probe !== 'function') return null;
    return JSON.parse(UTF8ToString(Module._nimbrel_probe()));
  };

  // Browsers start audio suspended until the page is touched.
  function resumeAudio() {
    const sdl = Module.SDL2;
    const ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'keydown']) {
    document.addEventListener(type, resumeAudio, { capture: true, passive: true });
  }

  // Full screen: a button where the browser allows it, and the first touch on a touch screen.
  const root = document.documentElement;
  const requestFull = root.requestFullscreen || root.webkitRequestFullscreen;
  const isFull = () => document.fullscreenElement || document.webkitFullscreenElement;
  const button = $('fullscreen');
  function goFull() {
    if (!requestFull || isFull()) return;
    const done = requestFull.call(root, { navigationUI: 'hide' });
    if (done && done.then) {
      done
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  }
  if (button && requestFull && (document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
    button.hidden = false;
    button.addEventListener('click', goFull);
    const update = () => (button.hidden = !!isFull());
    document.addEventListener('fullscreenchange', update);
    document.addEventListener('webkitfullscreenchange', update);
  }
  let touched = false;
  document.addEventListener(
    'pointerup',
    (e) => {
      if (touched || e.pointerType !== 'touch' || e.target !== Module.canvas) return;
      touched = true;
      goFull();
    },
    { passive: true }
  );

  // Typing: while the program wants text, a hidden field holds the focus; what lands in it goes
  // to the program and the field is emptied again. Touch keyboards appear only for a field
  // focused during a touch, so each touch focuses it again while text is wanted.
  const field = $('keyboard');
  let wantText = false;
  Module.nimbrelTextEntry = (on) => {
    wantText = on;
    if (!field) return;
    if (on) field.focus({ preventScroll: true });
    else field.blur();
  };
  if (field) {
    document.addEventListener(
      'touchend',
      () => {
        if (wantText && document.activeElement !== field) field.focus({ preventScroll: true });
      },
      { passive: true }
    );
    // The field's text arrives through its input events only, not again as key presses.
    field.addEventListener('keypress', (e) => e.stopPropagation());
    field.addEventListener('input', (e) => {
      if (e.inputType === 'deleteContentBackward') Module._nimbrel_text_key(1);
      else if (e.inputType === 'insertLineBreak') Module._nimbrel_text_key(2);
      else if (field.value) withText(field.value, (p) => Module._nimbrel_text_input(p));
      field.value = '';
    });
    // Keep the focus on the field while text is wanted and the page is touched elsewhere.
    Module.canvas.addEventListener('mousedown', () => {
      if (wantText) setTimeout(() => field.focus({ preventScroll: true }), 0);
    });
  }
  // Text copied onto the program's heap as UTF-8; the receiver frees it.
  Module.nimbrelHeapString = (text) => {
    const s = String(text);
    const size = lengthBytesUTF8(s) + 1;
    const p = _malloc(size);
    stringToUTF8(s, p, size);
    return p;
  };
  function withText(text, use) {
    const p = Module.nimbrelHeapString(text);
    try {
      use(p);
    } finally {
      _free(p);
    }
  }
})();
