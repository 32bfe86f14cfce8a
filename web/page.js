// The page side of Vokulo in a browser: the program's options from the address, the console area,
// the canvas and its scale, the on-screen pad and gamepads, the game's sleeps, its sound, the
// loading bar, and the files the game writes, kept in IndexedDB so that they survive a reload and
// offered as downloads. The engine's web backend calls `Vokulo`.
'use strict';

var Vokulo = (function () {
  const SCREENW = 320, SCREENH = 200;
  const MAXPRESENTS = 1000;              // presentation times kept for the frame period
  const SCANMS = 200;                    // how often to look for files the game wrote
  const consoleArea = document.getElementById('console');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const files = document.getElementById('files');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = context.createImageData(SCREENW, SCREENH);
  const mapLink = document.getElementById('download-map');
  const shotLink = document.getElementById('download-screenshot');

  // ---------------------------------------------------------------- options from the address
  // ?seed=N is --seed N, ?volume=N --volume N, ?mute --mute; ?editor opens the editor, ?editor=NAME
  // the editor on that map. The data is packed into the folder /game, where the program starts.
  // Only these reach the program, and each only as the value of its own option: a value that would
  // read as another option is refused here (null), so an address can never add options of its own.
  function programArguments(search) {
    const query = new URLSearchParams(search);
    const args = ['--root', '/game'];
    if (query.has('seed')) args.push('--seed', query.get('seed'));
    if (query.has('volume')) args.push('--volume', query.get('volume'));
    if (query.has('mute')) args.push('--mute');
    if (query.has('editor')) {
      args.push('--editor');
      const map = query.get('editor');
      if (map.startsWith('-')) return null;
      if (map) args.push(map);
    }
    return args;
  }

  // ---------------------------------------------------------------- console area
  // Text in the 16 console colours; the line being typed is the area's last text.
  let lastSpan = null;

  function bytesText(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return s;
  }

  function consoleWrite(text, fg, bg) {
    const lines = text.split('\n');
    lines.forEach((piece, i) => {
      if (i > 0) {
        consoleArea.appendChild(document.createTextNode('\n'));
        lastSpan = null;
      }
      if (!piece) return;
      const span = document.createElement('span');
      span.className = 'fg' + fg + ' bg' + bg;
      span.textContent = piece;
      consoleArea.appendChild(span);
      lastSpan = span;
    });
    consoleArea.scrollTop = consoleArea.scrollHeight;
  }

  // Takes back the last character typed (Backspace in a line).
  function consoleErase() {
    if (!lastSpan) return;
    lastSpan.textContent = lastSpan.textContent.slice(0, -1);
    if (!lastSpan.textContent) {
      const gone = lastSpan;
      lastSpan = gone.previousSibling && gone.previousSibling.nodeName === 'SPAN' ? gone.previousSibling : null;
      gone.remove();
    }
  }

  function consoleClear() {
    consoleArea.textContent = '';
    lastSpan = null;
  }

  // Lines the program prints (standard output and errors) go to the console area too.
  function consolePrint(text, error) {
    consoleWrite(text + '\n', error ? 12 : 7, 0);
  }

  function consoleInput(reading) {
    consoleArea.classList.toggle('reading', reading);
  }

  // ---------------------------------------------------------------- screen
  const presents = [];                   // performance.now() of each presentation

  function present(rgba) {
    frame.data.set(rgba);
    context.putImageData(frame, 0, 0);
    presents.push(performance.now());
    if (presents.length > MAXPRESENTS) presents.shift();
  }

  // The canvas is scaled by the largest whole number that fits the stage (the page less the pad),
  // pixels kept square, measured anew at every change of the stage's size. The links to the files
  // never take room from the picture: they go under it where it leaves them room (the picture
  // lifted as far as needed), else beside it, else they wait until the page has room for them.
  function fit() {
    const width = stage.clientWidth, height = stage.clientHeight;
    const scale = Math.max(1, Math.floor(Math.min(width / SCREENW, height / SCREENH)));
    const w = SCREENW * scale, h = SCREENH * scale;
    let left = (width - w) / 2, top = (height - h) / 2;
    if (!files.hidden) {
      files.dataset.place = 'below';
      const below = files.offsetHeight;
      if (height - h >= below) {
        top = Math.min(top, height - below - h);
      } else {
        files.dataset.place = 'beside';
        const beside = files.offsetWidth;
        if (width - w >= beside) left = Math.min(left, width - beside - w);
        else files.dataset.place = 'none';
      }
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.max(0, Math.floor(left)) + 'px';
    canvas.style.top = Math.max(0, Math.floor(top)) + 'px';
  }

  // The pixel of the picture under a point of the window, as y * 320 + x; -1 off the picture.
  function picturePoint(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    if (!box.width || !box.height) return -1;
    const x = Math.floor((clientX - box.left) * SCREENW / box.width);
    const y = Math.floor((clientY - box.top) * SCREENH / box.height);
    return x >= 0 && x < SCREENW && y >= 0 && y < SCREENH ? y * SCREENW + x : -1;
  }

  function showPointer(shown) {
    canvas.classList.toggle('nopointer', !shown);
  }

  // The right button is the game's on the picture: no menu there.
  canvas.addEventListener('contextmenu', e => e.preventDefault());

  function showScreen() {
    document.body.classList.add('screen');
    fit();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  // The program has ended: the console with its report in place of the screen; a reload starts again.
  function ended(code) {
    document.body.classList.remove('screen');
    document.body.classList.add('ended');
    consoleWrite('\n(The program has ended. Reload the page to start again.)\n', 8, 0);
    api.exitStatus = code;
  }

  // ---------------------------------------------------------------- sleeping
  // The game sleeps in every wait. A timer waits the long part; for a short sleep (a frame delay)
  // the last millisecond or two hop through a message channel, which the browser runs at once, so
  // the frame ends on time. A long sleep (a wait for keys that looks now and then) takes the timer
  // alone. A negative time sleeps until woken. A key event wakes the sleeper early.
  const LONGSLEEPMS = 40;
  const channel = new MessageChannel();
  const hops = [];                       // one function for each message posted
  let waking = null;                     // ends the sleep in progress
  channel.port1.onmessage = () => hops.shift()();
  function hop(next) {
    hops.push(next);
    channel.port2.postMessage(0);
  }

  function sleep(ms) {
    return new Promise(resolve => {
      const until = performance.now() + ms;
      const done = () => {
        if (waking === done) waking = null;
        resolve();
      };
      waking = done;
      const step = () => {
        if (waking !== done) return;
        const left = until - performance.now();
        if (left <= 0) done();
        else if (left > 2 || document.hidden) setTimeout(step, left - 1);
        else hop(step);
      };
      if (ms < 0) return;
      if (ms === 0) hop(done);
      else if (ms >= LONGSLEEPMS) setTimeout(done, ms);
      else step();
    });
  }

  function wake() {
    if (waking) waking();
  }

  // ---------------------------------------------------------------- files kept in the browser
  // Every file the game writes below its folder or its home folder (maps saved by the editor, saves,
  // screenshots) is stored in IndexedDB under its path, and put back before the game starts. Each
  // page address has a database of its own, so games published side by side keep their own files.
  const DBNAME = 'vokulo:' + location.pathname.replace(/[^/]*$/, '');
  let db = null;
  let roots = [];
  let known = new Map();                 // path -> what the file was at the last look
  const kept = new Set();                // paths stored in the database
  const latest = { map: null, screenshot: null };   // newest kept file of each kind: { path, time }

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  async function openDatabase() {
    if (!window.indexedDB) return null;
    try {
      const open = indexedDB.open(DBNAME, 1);
      open.onupgradeneeded = () => open.result.createObjectStore('files', { keyPath: 'path' });
      return await request(open);
    } catch (e) {
      console.warn('Vokulo: files cannot be kept in this browser:', e);
      return null;
    }
  }

  function makeFolders(path) {
    const parts = path.split('/').filter(Boolean);
    let dir = '';
    for (let i = 0; i < parts.length - 1; i++) {
      dir += '/' + parts[i];
      try { FS.mkdir(dir); } catch (e) { /* there already */ }
    }
  }

  // Every file below the roots with what identifies its contents' version.
  function listFiles() {
    const found = new Map();
    const walk = dir => {
      let names;
      try { names = FS.readdir(dir); } catch (e) { return; }
      for (const name of names) {
        if (name === '.' || name === '..') continue;
        const path = dir === '/' ? '/' + name : dir + '/' + name;
        let st;
        try { st = FS.stat(path); } catch (e) { continue; }
        if (FS.isDir(st.mode)) walk(path);
        else if (FS.isFile(st.mode)) found.set(path, st.ino + ':' + st.size + ':' + st.mtime.getTime());
      }
    };
    for (const root of roots) if (root) walk(root);
    return found;
  }

  // The kind of file a link offers: maps saved with [ (not the unsaved work Esc keeps aside, which
  // is kept and put back like every file but is no saved map), and screenshots.
  function kind(path) {
    if (/\.unsaved\.map$/i.test(path)) return null;
    if (/\.map$/i.test(path)) return 'map';
    if (/\.png$/i.test(path)) return 'screenshot';
    return null;
  }

  function offer(path, time) {
    const k = kind(path);
    if (!k || (latest[k] && latest[k].time > time)) return;
    latest[k] = { path, time };
    const link = k === 'map' ? mapLink : shotLink;
    link.hidden = false;
    link.download = path.replace(/^.*\//, '');
    link.title = link.download;
    // The link says what it gives; the file's name stands beside it.
    link.parentElement.hidden = false;
    link.parentElement.querySelector('.name').textContent = link.download;
    files.hidden = false;
    fit();
  }

  // A link gives the file as it is now in the game's folder.
  function download(event, k) {
    const link = event.currentTarget;
    if (!latest[k]) return;
    let data;
    try { data = FS.readFile(latest[k].path); } catch (e) { event.preventDefault(); return; }
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([data], { type: k === 'map' ? 'text/plain' : 'image/png' }));
  }
  mapLink.addEventListener('click', e => download(e, 'map'));
  shotLink.addEventListener('click', e => download(e, 'screenshot'));

  function store(path, data) {
    if (!db) return;
    const time = Date.now();
    api.pendingStores++;
    const tx = db.transaction('files', 'readwrite');
    tx.objectStore('files').put({ path, data, time });
    tx.oncomplete = () => { api.pendingStores--; api.stored++; };
    tx.onerror = tx.onabort = () => { api.pendingStores--; console.warn('Vokulo: could not keep ' + path, tx.error); };
  }

  function unstore(path) {
    if (!db) return;
    const tx = db.transaction('files', 'readwrite');
    tx.objectStore('files').delete(path);
  }

  // Puts the kept files back into the game's folders; called once before the game starts.
  async function restoreFiles(folders) {
    roots = folders.filter(Boolean);
    db = await openDatabase();
    if (db) {
      let records = [];
      try { records = await request(db.transaction('files').objectStore('files').getAll()); } catch (e) { records = []; }
      for (const r of records) {
        try {
          makeFolders(r.path);
          FS.writeFile(r.path, r.data);
          kept.add(r.path);
          offer(r.path, r.time);
        } catch (e) {
          console.warn('Vokulo: could not restore ' + r.path, e);
        }
      }
    }
    known = listFiles();
    setInterval(scanFiles, SCANMS);
  }

  // Looks for files written or removed since the last look and keeps the database in step. It runs
  // only while the game sleeps (the page has one thread), so it never sees a file half written.
  function scanFiles() {
    const now = listFiles();
    for (const [path, version] of now) {
      if (known.get(path) === version) continue;
      let data;
      try { data = FS.readFile(path); } catch (e) { continue; }
      store(path, data);
      kept.add(path);
      offer(path, Date.now());
    }
    for (const path of known.keys())
      if (!now.has(path) && kept.has(path)) {
        unstore(path);
        kept.delete(path);
      }
    known = now;
  }

  // ---------------------------------------------------------------- sound
  // Web Audio: each file read from the packed data and decoded by the browser once, the music
  // looped and the effects played over it, all through one gain, the volume. Browsers start an
  // AudioContext suspended until the page has had a key or a click: the first one resumes it.
  const sound = {
    context: null,                       // the AudioContext, made at the game's first sound
    gain: null,                          // the volume, between every sound and the speakers
    level: 0.8,                          // the volume as the game set it, 0 to 1
    buffers: new Map(),                  // path -> promise of its decoded sound (null: cannot play)
    music: null,                         // the music's source node while it plays
    musicStart: 0,                       // the context's time at which its place 0 was (or would be)
    musicPath: '',                       // the music the game asked for last; '' none
    turn: 0,                             // counts the game's music changes
  };

  function soundOpen() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    if (!sound.context) {
      sound.context = new Context({ latencyHint: 'interactive' });
      sound.gain = sound.context.createGain();
      sound.gain.gain.value = sound.level;
      sound.gain.connect(sound.context.destination);
    }
    return true;
  }

  function resumeSound() {
    if (sound.context && sound.context.state === 'suspended') sound.context.resume().catch(() => {});
  }
  for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchend']) window.addEventListener(type, resumeSound, true);

  // A file's sound, decoded at its first play; null when the browser cannot decode it (said once).
  function decoded(path) {
    let found = sound.buffers.get(path);
    if (!found) {
      let bytes = null;
      try { bytes = FS.readFile(path); } catch (e) { /* said below */ }
      found = (bytes ? sound.context.decodeAudioData(bytes.slice().buffer) : Promise.reject(new Error('it cannot be read')))
        .catch(e => {
          consolePrint('vokulo: cannot play ' + path + ': ' + ((e && e.message) || e), true);
          return null;
        });
      sound.buffers.set(path, found);
    }
    return found;
  }

  function stopMusic() {
    sound.turn++;
    sound.musicPath = '';
    if (sound.music) sound.music.stop();
    sound.music = null;
  }

  // The music starts once decoded, `from` seconds into it, unless the game has asked for other
  // music meanwhile; while the context waits for the first key it starts when that comes.
  function playMusic(path, from = 0) {
    stopMusic();
    const turn = sound.turn;
    sound.musicPath = path;
    decoded(path).then(buffer => {
      if (!buffer || turn !== sound.turn) return;
      const node = sound.context.createBufferSource();
      node.buffer = buffer;
      node.loop = true;
      node.connect(sound.gain);
      const offset = from % buffer.duration;
      node.start(0, offset);
      sound.musicStart = sound.context.currentTime - offset;
      sound.music = node;
    });
  }

  // Seconds into the music playing, within its loop.
  function musicPlace() {
    if (!sound.music) return 0;
    return Math.max(0, sound.context.currentTime - sound.musicStart) % sound.music.buffer.duration;
  }

  // An effect is heard only while the context runs: effects of the time before the first key would
  // otherwise all sound at once when it comes.
  function playEffect(path) {
    decoded(path).then(buffer => {
      if (!buffer || sound.context.state !== 'running') return;
      const node = sound.context.createBufferSource();
      node.buffer = buffer;
      node.connect(sound.gain);
      node.start();
    });
  }

  function setVolume(volume) {
    sound.level = volume / 100;
    if (sound.gain) sound.gain.gain.value = sound.level;
  }

  // ---------------------------------------------------------------- pads
  // The on-screen pad and gamepads play keys of the keyboard: a key goes down when a pad's control
  // takes it and up when the last control holding it lets go, unless the keyboard holds it too;
  // the keyboard's release of a key that a pad still holds waits for the pad. Each press types the
  // key's keystroke once; a pad's key does not repeat. The keys reach the game as the keyboard's
  // do, as events of the window.
  const PADKEYS = {                      // KeyboardEvent.code -> its .key, for each key a pad plays
    ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
    Space: ' ', Escape: 'Escape',
  };
  const padHolds = new Map();            // key code -> how many pad controls hold it
  const keyboardHeld = new Set();        // codes of the pads' keys that the keyboard holds

  function sendKey(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { code, key: PADKEYS[code], bubbles: true, cancelable: true }));
  }

  function showHeld(code) {
    for (const button of pad.querySelectorAll(`[data-key="${code}"]`)) button.classList.toggle('held', padHolds.has(code));
  }

  function holdKey(code) {
    padHolds.set(code, (padHolds.get(code) || 0) + 1);
    showHeld(code);
    sendKey('keydown', code);
  }

  function letGoKey(code) {
    const holds = (padHolds.get(code) || 0) - 1;
    if (holds > 0) {
      padHolds.set(code, holds);
      return;
    }
    padHolds.delete(code);
    showHeld(code);
    if (!keyboardHeld.has(code)) sendKey('keyup', code);
  }

  // The keyboard's own keys, seen before the game sees them. With the system key held some
  // browsers never send a key's release, and the game does not take such a key as held either.
  window.addEventListener('keydown', e => {
    if (e.isTrusted && !e.metaKey && e.code in PADKEYS) keyboardHeld.add(e.code);
  }, true);
  window.addEventListener('keyup', e => {
    if (!e.isTrusted || !(e.code in PADKEYS)) return;
    keyboardHeld.delete(e.code);
    if (padHolds.has(e.code)) e.stopImmediatePropagation();
  }, true);

  // ------------------------------------------------ the on-screen pad
  // Shown where the main pointer is a finger, or from the first touch on. Every touch holds the key
  // of the button under it, changes key as it slides onto another button, and lets go when it
  // ends, leaves the pad or is cancelled; several touches hold keys at once.
  const PADLEAST = 144, PADMOST = 208;   // the direction pad's side, px: three cells for thumbs at least
  const PADSHARE = 0.42;                 // ... else this share of the page's shorter side
  const PADMARGIN = 16;                  // room around each half of the pad, px
  const DPADMIDDLE = 0.12;               // the direction pad's dead middle: radius / the pad's side
  const pad = document.getElementById('pad');
  const dpad = document.getElementById('dpad');
  const fingerPointer = window.matchMedia('(pointer: coarse)');
  const touches = new Map();             // pointer id -> the key code its touch holds, or null
  let touched = false;                   // a finger has touched the page

  function showPad() {
    pad.hidden = !(fingerPointer.matches || touched);
    if (!pad.hidden) sizePad();
  }

  // Upright, the direction pad takes its share of the page; on its side, each half of the pad
  // stands beside the picture, as small as it must be (down to the least) for the picture to have
  // the largest whole scale the page allows.
  function sizePad() {
    const width = document.body.clientWidth, height = document.body.clientHeight;
    let side = Math.min(PADMOST, Math.max(PADLEAST, PADSHARE * Math.min(width, height)));
    if (width > height) {
      const least = PADLEAST + 2 * PADMARGIN;
      const scale = Math.floor(Math.min((width - 2 * least) / SCREENW, height / SCREENH));
      if (scale >= 1) side = Math.max(PADLEAST, Math.min(side, (width - SCREENW * scale) / 2 - 2 * PADMARGIN));
    }
    pad.style.setProperty('--dpad', side + 'px');
    pad.style.setProperty('--padmargin', PADMARGIN + 'px');
  }

  // The key of the pad under a point of the window: on the direction pad, the arm that lies most
  // in the point's direction from the middle; elsewhere the button there; null off the buttons.
  function padKeyAt(x, y) {
    const under = document.elementFromPoint(x, y);
    if (!under || !pad.contains(under)) return null;
    if (dpad.contains(under)) return dpadKeyAt(x, y);
    const button = under.closest('[data-key]');
    return button ? button.dataset.key : null;
  }

  function dpadKeyAt(x, y) {
    const box = dpad.getBoundingClientRect();
    const mx = box.left + box.width / 2, my = box.top + box.height / 2;
    if (Math.hypot(x - mx, y - my) < box.width * DPADMIDDLE) return null;
    let key = null, best = -Infinity;
    for (const arm of dpad.querySelectorAll('[data-key]')) {
      const r = arm.getBoundingClientRect();
      const along = (x - mx) * (r.left + r.width / 2 - mx) + (y - my) * (r.top + r.height / 2 - my);
      if (along > best) {
        best = along;
        key = arm.dataset.key;
      }
    }
    return key;
  }

  function touchAt(id, x, y) {
    const was = touches.get(id), now = padKeyAt(x, y);
    touches.set(id, now);
    if (now === was) return;
    if (was) letGoKey(was);
    if (now) holdKey(now);
  }

  function touchEnded(id) {
    if (!touches.has(id)) return;
    const was = touches.get(id);
    touches.delete(id);
    if (was) letGoKey(was);
  }

  pad.addEventListener('pointerdown', e => {
    e.preventDefault();                  // no focus, no emulated mouse
    touchAt(e.pointerId, e.clientX, e.clientY);
  });
  window.addEventListener('pointermove', e => {
    if (touches.has(e.pointerId)) touchAt(e.pointerId, e.clientX, e.clientY);
  });
  window.addEventListener('pointerup', e => touchEnded(e.pointerId));
  window.addEventListener('pointercancel', e => touchEnded(e.pointerId));
  pad.addEventListener('contextmenu', e => e.preventDefault());
  window.addEventListener('pointerdown', e => {
    if (e.pointerType === 'touch' && !touched) {
      touched = true;
      showPad();
    }
  }, true);
  fingerPointer.addEventListener('change', showPad);
  new ResizeObserver(() => { if (!pad.hidden) sizePad(); }).observe(document.body);
  showPad();

  // ------------------------------------------------ gamepads
  // Gamepads on the browser's standard layout play as in the window: the D-pad and the left stick
  // are the arrows, A and B are Space, Start is Esc, Back toggles full screen. They are read at
  // every frame of the page, so a pad plugged in at any time plays; one pulled out lets go.
  const STICKPRESS = 16000 / 32767;      // stick deflection that holds its direction's key
  const STICKLETGO = 12000 / 32767;      // ... and below which it lets go again
  const PADFULLSCREEN = 'fullscreen';    // a control that toggles full screen instead of holding a key
  const GAMEPADBUTTONS = [               // [button, key code or PADFULLSCREEN]
    [12, 'ArrowUp'], [13, 'ArrowDown'], [14, 'ArrowLeft'], [15, 'ArrowRight'],
    [0, 'Space'], [1, 'Space'], [9, 'Escape'], [8, PADFULLSCREEN],
  ];
  const GAMEPADSTICKS = [[0, 'ArrowLeft', 'ArrowRight'], [1, 'ArrowUp', 'ArrowDown']];   // [axis, less, more]
  const gamepads = new Map();            // gamepad index -> its inputs' states

  // A pad's inputs: the buttons of the table, then each stick axis's two directions. An input still
  // held when the page let go of everything counts again once it has been let go.
  function padState() {
    const inputs = GAMEPADBUTTONS.length + 2 * GAMEPADSTICKS.length;
    return { down: new Array(inputs).fill(false), waiting: new Array(inputs).fill(false) };
  }

  function padInput(state, input, what, down) {
    if (state.waiting[input]) {
      if (!down) state.waiting[input] = false;
      return;
    }
    if (state.down[input] === down) return;
    state.down[input] = down;
    if (what === PADFULLSCREEN) {
      if (down) toggleFullscreen();
    } else if (down) {
      holdKey(what);
    } else {
      letGoKey(what);
    }
  }

  function readGamepad(gamepad, state) {
    GAMEPADBUTTONS.forEach(([button, what], i) => {
      const b = gamepad.buttons[button];
      padInput(state, i, what, !!(b && (typeof b === 'object' ? b.pressed : b >= 0.5)));
    });
    GAMEPADSTICKS.forEach(([axis, less, more], a) => {
      const value = gamepad.axes[axis] || 0;
      const i = GAMEPADBUTTONS.length + 2 * a;
      if (value <= -STICKPRESS) padInput(state, i, less, true);
      if (value > -STICKLETGO) padInput(state, i, less, false);
      if (value >= STICKPRESS) padInput(state, i + 1, more, true);
      if (value < STICKLETGO) padInput(state, i + 1, more, false);
    });
  }

  // Lets go of all a pad holds; with `waiting`, what is still held waits to be let go.
  function releaseGamepad(state, waiting) {
    const what = [...GAMEPADBUTTONS.map(b => b[1]), ...GAMEPADSTICKS.flatMap(s => [s[1], s[2]])];
    state.down.forEach((down, i) => {
      if (!down) return;
      padInput(state, i, what[i], false);
      state.waiting[i] = waiting;
    });
  }

  function pollGamepads() {
    let list = [];
    try { list = navigator.getGamepads() || []; } catch (e) { list = []; }
    const seen = new Set();
    for (let i = 0; i < list.length; i++) {
      const gamepad = list[i];
      if (!gamepad || gamepad.connected === false) continue;
      const index = gamepad.index ?? i;
      seen.add(index);
      if (!gamepads.has(index)) gamepads.set(index, padState());
      readGamepad(gamepad, gamepads.get(index));
    }
    for (const [index, state] of gamepads)
      if (!seen.has(index)) {
        releaseGamepad(state, false);
        gamepads.delete(index);
      }
    requestAnimationFrame(pollGamepads);
  }
  if (navigator.getGamepads) requestAnimationFrame(pollGamepads);

  // The page lost focus or was hidden: the game lets go of every key, and so do the pads.
  function letGoAll() {
    keyboardHeld.clear();
    for (const id of [...touches.keys()]) touchEnded(id);
    for (const state of gamepads.values()) releaseGamepad(state, true);
  }
  window.addEventListener('blur', letGoAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) letGoAll(); });

  // ---------------------------------------------------------------- loading
  // Emscripten tells how far the game's data has come as "Downloading data... (got/total)"; the
  // page shows that as a bar, then "Starting", then nothing once the program runs.
  function loading(text) {
    const box = document.getElementById('loading');
    const bar = document.getElementById('progress');
    const status = document.getElementById('status');
    box.hidden = !text;
    if (!text) return;
    const count = /\((\d+)\/(\d+)\)/.exec(text);
    if (count && Number(count[2]) > 0) {
      bar.value = Math.min(1, Number(count[1]) / Number(count[2]));
      status.textContent = 'Loading… ' + Math.floor(bar.value * 100) + '%';
    } else if (/^Running/.test(text)) {
      bar.value = 1;
      status.textContent = 'Starting…';
    } else {
      status.textContent = 'Loading…';
    }
  }

  // ---------------------------------------------------------------- the program
  new ResizeObserver(fit).observe(stage);
  fit();

  const api = {
    programArguments, bytesText, consoleWrite, consoleErase, consoleClear, consolePrint, consoleInput,
    present, picturePoint, showPointer, showScreen, toggleFullscreen, ended, sleep, wake, restoreFiles, scanFiles, loading,
    soundOpen, playMusic, stopMusic, musicPlace, playEffect, setVolume, sound,
    presents, stored: 0, pendingStores: 0, exitStatus: null,
  };
  return api;
})();

var Module = {
  arguments: Vokulo.programArguments(location.search) || [],
  noInitialRun: !Vokulo.programArguments(location.search),
  preRun: [() => {
    if (!Vokulo.programArguments(location.search))
      Vokulo.consolePrint('vokulo: bad map name "' + new URLSearchParams(location.search).get('editor') +
        '" in the address (a map name cannot start with "-")', true);
  }],
  print: text => Vokulo.consolePrint(text, false),
  printErr: text => {
    console.error(text);
    Vokulo.consolePrint(text, true);
  },
  setStatus: text => Vokulo.loading(text),
  onAbort: what => Vokulo.consolePrint('The program stopped: ' + what, true),
};
