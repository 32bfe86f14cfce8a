// The demo's web page in headless Chromium, driven with real key events. Pictures on the canvas are
// compared pixel for pixel with the headless program's `shot`s of the same moments.
// Environment: VOKULO (the native program), VOKULO_GAME (the demo's folder), VOKULO_PAGE (the built
// page), CHROMIUM (optional: the browser; otherwise found on PATH).
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const program = process.env.VOKULO;
const game = process.env.VOKULO_GAME;
const pageDir = process.env.VOKULO_PAGE;
const PREFIX = '/published/demo/';       // the page is served from a folder, not the server's root
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vokulo-web-'));
const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

// ---------------------------------------------------------------- the browser and the server
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome'])
    for (const dir of (process.env.PATH || '').split(':')) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) { /* not here */ }
    }
  throw new Error('no Chromium found: install it (apt-get install chromium) or set CHROMIUM');
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// Files the server holds back, by name: the first half is sent at once and one more byte a moment
// later (a browser tells of a download's progress at most every 50 ms, and only as data comes, so
// that byte's event tells of the whole half), the rest when released.
const heldFiles = new Map();             // name -> promise of its release

function holdFile(name) {
  let release;
  heldFiles.set(name, new Promise(resolve => { release = resolve; }));
  return () => {
    heldFiles.delete(name);
    release();
  };
}

function serve(root) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    const file = url.startsWith(PREFIX) ? path.join(root, url.slice(PREFIX.length) || 'index.html') : null;
    if (!file || !file.startsWith(root)) {
      res.writeHead(404);
      res.end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': data.length });
      const held = heldFiles.get(path.basename(file));
      if (!held) {
        res.end(data);
        return;
      }
      const half = data.length >> 1;
      res.write(data.subarray(0, half));
      setTimeout(() => res.write(data.subarray(half, half + 1)), 200);
      held.then(() => setTimeout(() => res.end(data.subarray(half + 1)), 200));
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser, server, base;

before(async () => {
  for (const [name, value] of Object.entries({ VOKULO: program, VOKULO_GAME: game, VOKULO_PAGE: pageDir }))
    assert.ok(value && fs.existsSync(value), `${name} must name an existing path (got ${value})`);
  server = await serve(pageDir);
  base = `http://127.0.0.1:${server.address().port}${PREFIX}index.html`;
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: findChromium(), args, headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    defaultViewport: { width: 1024, height: 720 },
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// ---------------------------------------------------------------- headless references
// Runs the native program headless on a copy of a game (the demo unless `from` names another)
// with an autoplay script; returns the folder, where the shots are, and the game in `game`.
function headless(name, script, args = [], from = game) {
  const dir = path.join(work, name);
  fs.cpSync(from, path.join(dir, 'game'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'run.play'), script.trim().split('\n').map(l => l.trim()).join('\n') + '\n');
  execFileSync(program, ['--headless', '--root', path.join(dir, 'game'), '--input', 'run.play', ...args],
    { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  return dir;
}

// ---------------------------------------------------------------- the page
async function open(context, query = '') {
  const page = await context.newPage();
  page.on('pageerror', e => console.error('page error:', e.message));
  await page.goto(base + query);
  return page;
}

function consoleText(page) {
  return page.$eval('#console', e => e.textContent);
}

async function waitForConsole(page, text, ms = 20000) {
  await page.waitForFunction(t => document.getElementById('console').textContent.includes(t), { timeout: ms }, text);
}

// Pixels of the canvas that differ from a PNG (decoded by the browser itself), outside the
// rectangle `ignore` ([x1, y1, x2, y2], both corners included) when one is given.
function canvasDiff(page, png, ignore = null) {
  const data = fs.readFileSync(png).toString('base64');
  return page.evaluate(async (b64, ignore) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const ref = document.createElement('canvas');
    ref.width = img.width;
    ref.height = img.height;
    const rc = ref.getContext('2d');
    rc.drawImage(img, 0, 0);
    const want = rc.getImageData(0, 0, 320, 200).data;
    const have = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
    let differ = 0;
    const box = [320, 200, -1, -1];
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
        const x = (i / 4) % 320, y = Math.floor(i / 4 / 320);
        if (ignore && x >= ignore[0] && x <= ignore[2] && y >= ignore[1] && y <= ignore[3]) continue;
        differ++;
        box[0] = Math.min(box[0], x);
        box[1] = Math.min(box[1], y);
        box[2] = Math.max(box[2], x);
        box[3] = Math.max(box[3], y);
      }
    return differ ? { differ, box } : 0;
  }, data, ignore);
}

// Waits until the canvas shows the picture of the PNG; on failure keeps the page's picture.
async function waitForPicture(page, png, ms = 10000, ignore = null) {
  const until = Date.now() + ms;
  let diff;
  while ((diff = await canvasDiff(page, png, ignore)) !== 0 && Date.now() < until) await pause(50);
  if (diff !== 0) {
    const keep = path.join(os.tmpdir(), 'vokulo-web-failed-' + path.basename(png));
    await page.screenshot({ path: keep });
    fs.copyFileSync(png, keep.replace(/\.png$/, '-expected.png'));
    assert.fail(`the canvas differs from ${path.basename(png)} in ${diff.differ} pixels, within (${diff.box}) ` +
      `(the page and the expected picture kept as ${keep.replace(/\.png$/, '*')})`);
  }
}

// Resolves after the page has drawn a frame: past resize handling and the pads' reading.
function nextFrame(page) {
  return page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The boxes of the elements (by selector, named by the id's or class's last word), and the page's.
function boxes(page, ...selectors) {
  return page.evaluate(list => {
    const out = { view: { left: 0, top: 0, right: innerWidth, bottom: innerHeight, width: innerWidth, height: innerHeight } };
    for (const selector of list) {
      const r = document.querySelector(selector).getBoundingClientRect();
      const name = { '#screen': 'screen', '#files': 'links' }[selector] || selector.replace(/^.*[#.]/, '');
      out[name] = { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    }
    return out;
  }, selectors);
}

function inside(a, b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

function overlap(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The title of the demo, as the program draws it.
let titlePng;
function title() {
  if (!titlePng) titlePng = path.join(headless('title', '0 press space\n0 release space\n500 shot title.png'), 'title.png');
  return titlePng;
}

// The demo from the title into the village, then three seconds' walk to the right (seed 1): the
// title, both arrival messages, the village and the walk's end; returns the folder of the shots.
let walkDir;
function walk() {
  if (!walkDir)
    walkDir = headless('game', `
      0 press space
      0 release space
      500 shot title.png
      600 press space
      600 release space
      3000 shot message1.png
      3100 press space
      3100 release space
      3600 shot message2.png
      3700 press space
      3700 release space
      4200 shot village.png
      4300 press right
      7300 release right
      7800 shot walked.png`, ['--seed', '1']);
  return walkDir;
}

// From the console's "Press Space" past the title: one key each, the second once the title shows.
async function pastTitle(page) {
  await waitForConsole(page, 'Press Space');
  await page.keyboard.press('Space');
  await waitForPicture(page, title());
  await page.keyboard.press('Space');
}

async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await pause(ms);
  await page.keyboard.up(key);
}

// ---------------------------------------------------------------- the tests
describe('the game in the page', { timeout: 120000 }, () => {
  let ref, page;

  before(async () => {
    ref = walk();
    page = await open(await browser.createBrowserContext(), '?seed=1');
  });

  it('shows the console phase in the console area, and any key goes on', async () => {
    await waitForConsole(page, 'Press Space');
    const spans = await page.$$eval('#console span', list => list.map(s => [s.className, s.textContent]));
    assert.deepEqual(spans, [
      ['fg15 bg1', ' '.repeat(31) + 'Vokulo v1.1 Startup' + ' '.repeat(30)],
      ['fg15 bg0', 'Ready... '],
      ['fg8 bg0', 'Press Space'],
    ]);
    assert.equal(await page.$eval('#screen', c => getComputedStyle(c).display), 'none');
    await page.keyboard.press('KeyX');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('screen')).display !== 'none');
    assert.equal(await page.$eval('#console', c => getComputedStyle(c).display), 'none');
  });

  it('shows the title exactly as the program draws it, on a 320x200 canvas scaled by a whole number', async () => {
    await waitForPicture(page, path.join(ref, 'title.png'));
    const size = await page.$eval('#screen', c => [c.width, c.height, c.clientWidth / 320, c.clientHeight / 200,
      getComputedStyle(c).imageRendering]);
    assert.deepEqual(size.slice(0, 2), [320, 200]);
    assert.equal(size[2], size[3]);
    assert.ok(Number.isInteger(size[2]) && size[2] === 3, `scale ${size[2]} (the page is 1024x720: 3 fits)`);
    assert.equal(size[4], 'pixelated');
  });

  it('shows the arrival messages and closes each with Space', async () => {
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'message1.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'message2.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'village.png'));
  });

  it('walks the hero with a held arrow key, at 50 frames a second, without scrolling the page', async () => {
    await page.evaluate(() => {
      window.keysLeftToPage = [];
      window.addEventListener('keydown', e => { if (!e.defaultPrevented) window.keysLeftToPage.push(e.code); });
    });
    const first = await page.evaluate(() => Vokulo.presents.length);
    await hold(page, 'ArrowRight', 3000);
    await waitForPicture(page, path.join(ref, 'walked.png'));
    const periods = await page.evaluate(n => {
      const t = Vokulo.presents.slice(n);
      return t.slice(1).map((v, i) => v - t[i]).sort((a, b) => a - b);
    }, first);
    // The walk reaches a tree after about 65 frames; later frames repeat the picture and are not presented.
    assert.ok(periods.length >= 50, `${periods.length} frames presented while walking`);
    const median = periods[periods.length >> 1];
    assert.ok(median >= 19.5 && median <= 21, `median frame period ${median.toFixed(2)} ms`);
    assert.deepEqual(await page.evaluate(() => [window.keysLeftToPage, window.scrollX, window.scrollY]), [[], 0, 0]);
  });

  it('takes the game\'s title, and ends when Esc is held as long as the game asks, with the console back and the page left usable', async () => {
    assert.equal(await page.title(), 'Hollowmere');   // the demo's game.ini
    await hold(page, 'Escape', 300);                   // shorter than its quithold of a second
    await pause(1500);
    assert.equal(await page.evaluate(() => Vokulo.exitStatus), null, 'a short press of Esc ended the game');
    await hold(page, 'Escape', 1300);
    await page.waitForFunction(() => Vokulo.exitStatus !== null);
    assert.equal(await page.evaluate(() => Vokulo.exitStatus), 0);
    assert.equal(await page.$eval('#screen', c => getComputedStyle(c).display), 'none');
    assert.match(await consoleText(page), /Reload the page to start again/);
    await page.reload();
    await waitForConsole(page, 'Press Space');
    assert.doesNotMatch(await consoleText(page), /ended/);
  });
});

describe('saves and screenshots in the page', { timeout: 120000 }, () => {
  let ref, context, page;

  // Into the village past the arrival messages, from the console.
  async function arrive(p) {
    await pastTitle(p);
    await waitForPicture(p, path.join(ref, 'message1.png'));
    await p.keyboard.press('Space');
    await waitForPicture(p, path.join(ref, 'message2.png'));
    await p.keyboard.press('Space');
    await waitForPicture(p, path.join(ref, 'village.png'));
  }

  before(async () => {
    // Saved on arrival, a walk away, loaded again.
    ref = headless('saving', `
      0 press space
      0 release space
      600 press space
      600 release space
      3000 shot message1.png
      3100 press space
      3100 release space
      3600 shot message2.png
      3700 press space
      3700 release space
      4200 shot village.png
      4300 press f5
      4350 release f5
      4400 press right
      5400 release right
      6000 press f9
      6050 release f9
      6300 shot loaded.png`, ['--seed', '1', '--save-dir', path.join(work, 'saving', 'saves')]);
    context = await browser.createBrowserContext();
    page = await open(context, '?seed=1');
  });

  it('keeps a game saved with F5 over a reload, and F9 loads it', async () => {
    await arrive(page);
    await page.keyboard.press('F5');
    await page.waitForFunction(() => Vokulo.stored > 0 && Vokulo.pendingStores === 0, { timeout: 10000 });
    await page.reload();
    await arrive(page);
    await page.keyboard.press('F9');
    await waitForPicture(page, path.join(ref, 'loaded.png'));
  });

  it('offers an F12 screenshot as a download, the picture shown, its size on the page kept, and says so in the text box area', async () => {
    // At 1280x830 the picture at 4x leaves a line under it for the link.
    await page.setViewport({ width: 1280, height: 830 });
    await nextFrame(page);
    assert.equal((await boxes(page, '#screen')).screen.width, 1280);
    await hold(page, 'F12', 100);
    await page.waitForFunction(() => !document.getElementById('download-screenshot').hidden, { timeout: 10000 });
    await nextFrame(page);
    const { screen, links, view } = await boxes(page, '#screen', '#files');
    assert.deepEqual([screen.width, screen.height], [1280, 800]);
    assert.ok(links.top >= screen.bottom && inside(links, view) && screen.top >= 0, 'the link under the picture');
    const shot = await page.evaluate(async () => {
      const a = document.getElementById('download-screenshot');
      a.addEventListener('click', e => e.preventDefault(), { once: true });
      a.click();
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return { name: a.download, png: btoa(s) };
    });
    assert.match(shot.name, /^vokulo-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.png$/);
    const file = path.join(work, 'f12.png');
    fs.writeFileSync(file, Buffer.from(shot.png, 'base64'));
    // The page shows the picture shot, with "SCREENSHOT SAVED" over it in the status line's row.
    const statusrow = [14, 168, 319, 176];
    assert.equal(await canvasDiff(page, file, statusrow), 0);
    const saying = await canvasDiff(page, file);
    assert.ok(saying !== 0 && saying.box[0] >= statusrow[0] && saying.box[1] >= statusrow[1] && saying.box[3] <= statusrow[3],
      `the status line: ${JSON.stringify(saying)}`);
  });

  it('keeps the picture\'s size over a reload, and follows the page\'s size through a resize and back', async () => {
    await page.reload();
    await pastTitle(page);
    assert.equal(await page.evaluate(() => document.getElementById('download-screenshot').hidden), false);
    // The page shrinks by a download bar's height, then has its room again.
    for (const [height, scale] of [[830, 4], [770, 3], [830, 4]]) {
      await page.setViewport({ width: 1280, height });
      await nextFrame(page);
      const { screen } = await boxes(page, '#screen');
      assert.deepEqual([screen.width, screen.height], [320 * scale, 200 * scale], `1280x${height}`);
    }
    await page.setViewport({ width: 1024, height: 720 });
  });
});

describe('sound in the page', { timeout: 120000 }, () => {
  let page;

  // Every sound the page starts is noted with the state of its context then; every context starts
  // suspended, as Chromium's does before the page has had a key or a click (headless Chromium
  // would let it run), so that the page's own resume is what lets it play.
  function watchSound() {
    window.soundStarts = [];
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.soundStarts.push({ loop: this.loop, seconds: this.buffer.duration, state: this.context.state });
      return start.apply(this, args);
    };
  }

  before(async () => {
    page = await (await browser.createBrowserContext()).newPage();
    page.on('pageerror', e => console.error('page error:', e.message));
    await page.evaluateOnNewDocument(watchSound);
    await page.goto(base + '?seed=1');
  });

  it('plays nothing until the game starts its music, which is heard from the next key on', async () => {
    await waitForConsole(page, 'Press Space');
    assert.equal(await page.evaluate(() => Vokulo.sound.context), null);
    await pastTitle(page);
    // The village's music is started at the arrival, under a context that waits for a key.
    await page.waitForFunction(() => Vokulo.sound.musicPath.endsWith('MUSIC/village.ogg') &&
      window.soundStarts.some(s => s.loop) && Vokulo.sound.context.state === 'suspended', { timeout: 20000 });
    const music = await page.evaluate(() => window.soundStarts.find(s => s.loop));
    assert.ok(music.seconds > 40 && music.seconds < 50, `the village's music lasts ${music.seconds} s`);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => Vokulo.sound.context.state === 'running', { timeout: 5000 });
    // The next message opens with its sound, started while the context runs.
    await page.waitForFunction(() => window.soundStarts.some(s => !s.loop && s.state === 'running'), { timeout: 10000 });
  });

  it('turns all sound off and on with F7', async () => {
    const gain = () => page.evaluate(() => Vokulo.sound.gain.gain.value);
    assert.ok(Math.abs(await gain() - 0.8) < 1e-6);
    await page.keyboard.press('F7');
    await page.waitForFunction(() => Vokulo.sound.gain.gain.value === 0, { timeout: 5000 });
    await page.keyboard.press('F7');
    await page.waitForFunction(() => Math.abs(Vokulo.sound.gain.gain.value - 0.8) < 1e-6, { timeout: 5000 });
  });
});

describe('the whole demo in the page', { timeout: 180000 }, () => {
  // The demo's peaceful playthrough, its key presses sent at their times on the page's real clock:
  // its walks hold a key until a wall or a spot stops the hero, so it plays alike in real time.
  const PAGEKEYS = { space: 'Space', up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' };

  // The hero's walking phase is the one thing that may differ: after a map change a key still
  // held walks on for as long as it is held, and the phase counts every step of the game. So the
  // hero's own 16x16 cell is left out of the comparison; the camera around him still shows where
  // he stands.
  it('plays from the console to the end with the keyboard, ending on the picture of the headless run', async () => {
    const playFile = path.join(__dirname, '..', 'demo', 'peaceful.play');
    const lines = fs.readFileSync(playFile, 'utf8').split('\n').filter(l => l.trim() && !l.startsWith('#'));
    const steps = lines.map(l => l.trim().split(/\s+/)).filter(([, verb]) => verb === 'press' || verb === 'release');
    for (const [, , key] of steps) assert.ok(PAGEKEYS[key], `a key the page test can send: ${key}`);
    const end = Number(lines[lines.length - 1].split(/\s+/)[0]);
    const ref = headless('peaceful', `${steps.map(s => s.join(' ')).join('\n')}\n${end} shot end.png\n${end} dump end.json`,
      ['--seed', '1']);
    const state = JSON.parse(fs.readFileSync(path.join(ref, 'end.json'), 'utf8'));
    const hx = state.chars[0].x - state.camx, hy = state.chars[0].y - state.camy;

    const page = await open(await browser.createBrowserContext(), '?seed=1');
    await waitForConsole(page, 'Press Space');
    const start = Date.now();
    for (const [ms, verb, key] of steps) {
      const wait = Number(ms) - (Date.now() - start);
      if (wait > 0) await pause(wait);
      if (verb === 'press') await page.keyboard.down(PAGEKEYS[key]);
      else await page.keyboard.up(PAGEKEYS[key]);
    }
    await waitForPicture(page, path.join(ref, 'end.png'), 10000, [hx, hy, hx + 15, hy + 15]);
  });
});

describe('a game of the authors\' commands in the page', { timeout: 240000 }, () => {
  // The demo's pictures with a script of its own: SETTILE opens the chest, HEAL and IFFLAG run,
  // a message in UTF-8, the debug view, and ENDGAME back to the title and a new game. The page of
  // that game is built as `make web GAME=...` builds any game's.
  const SCRIPT = `TAG,BEGIN
START
CHANGEMAP,map1,25,26,0
ENDTAG
TAG,AUTO
IFFLAG,30,EQ,0,NULL
SETTILE,25,25,44
ENDTAG
TAG,ACTION
CHECKACTION,25,25,CHEST
ENDTAG
TAG,CHEST
IFFLAG,30,EQ,1,EMPTY
SETFLAG,30,1
SETTILE,25,25,44
HEAL,0,0
SAY,"The lid goes up: the chest is empty.","Cr\u00e8me br\u00fbl\u00e9e for everyone!",""
ENDTAG
TAG,EMPTY
SAY,"The story is over.","",""
ENDGAME
ENDTAG
ENDSCRIPT
`;
  let ref, pageServer, page;

  before(async () => {
    const folder = path.join(work, 'authors-game');
    fs.cpSync(game, folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'KARVELT', 'SCRIPTS', 'map1.scr'), SCRIPT);
    const out = path.join(work, 'authors-page');
    execFileSync('make', ['--no-print-directory', 'web', `GAME=${folder}`, `WEBOUT=${out}`],
      { cwd: path.join(__dirname, '..', '..'), stdio: ['ignore', 'ignore', 'inherit'] });
    ref = headless('authors', `
      0 press space
      0 release space
      500 shot title.png
      600 press space
      600 release space
      1500 shot start.png
      1600 press up
      2000 release up
      2200 press space
      2250 release space
      2600 shot opened.png
      2700 press space
      2750 release space
      3000 shot closed.png
      3100 press f3
      3150 release f3
      3500 shot debug.png
      3600 press f3
      3650 release f3
      4000 press space
      4050 release space
      4400 shot over.png
      4500 press space
      4550 release space
      5000 shot title2.png
      5100 press space
      5150 release space
      5600 shot again.png`, ['--seed', '1'], folder);
    pageServer = await serve(out);
    const context = await browser.createBrowserContext();
    page = await context.newPage();
    page.on('pageerror', e => console.error('page error:', e.message));
    await page.goto(`http://127.0.0.1:${pageServer.address().port}${PREFIX}index.html?seed=1`);
  });

  after(() => pageServer && pageServer.close());

  it('opens the chest with SETTILE and shows the message in UTF-8, as the program does', async () => {
    await waitForConsole(page, 'Press Space');
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'title.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'start.png'));
    await hold(page, 'ArrowUp', 400);      // up against the chest, which stops the hero
    await hold(page, 'Space', 100);        // the game reads Space held, as it reads the arrows
    await waitForPicture(page, path.join(ref, 'opened.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'closed.png'));
  });

  it('shows the debug view on F3 and closes it again (the frame rate is the page\'s own)', async () => {
    await page.keyboard.press('F3');
    await waitForPicture(page, path.join(ref, 'debug.png'), 10000, [0, 29, 319, 37]);
    await page.keyboard.press('F3');
    await waitForPicture(page, path.join(ref, 'closed.png'));
  });

  it('ends the story with ENDGAME: the title again, and a key starts a new game with the chest shut', async () => {
    await hold(page, 'Space', 100);
    await waitForPicture(page, path.join(ref, 'over.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'title2.png'));
    await page.keyboard.press('Space');
    await waitForPicture(page, path.join(ref, 'again.png'));
    await waitForPicture(page, path.join(ref, 'start.png'));
  });
});

describe('the editor in the page', { timeout: 120000 }, () => {
  let ref, saved, reopened, context, page;

  before(async () => {
    // Opened at the prompt, one tile painted with the next brush, saved; then opened again.
    ref = headless('editor', `
      0 press space
      0 release space
      300 press space
      300 release space
      1000 shot opened.png
      1100 press h
      1150 release h
      1200 press space
      1250 release space
      1300 press [
      1350 release [
      1500 shot saved.png`, ['--editor', 'map2']);
    saved = fs.readFileSync(path.join(ref, 'game/KARVELT/MAPS/map2.map'));
    assert.notDeepEqual(saved, fs.readFileSync(path.join(game, 'KARVELT/MAPS/map2.map')));
    reopened = headless('editor-again', `
      0 press space
      0 release space
      300 press space
      300 release space
      1000 shot opened.png`, ['--editor', 'map2'], path.join(ref, 'game'));
    context = await browser.createBrowserContext();
    page = await open(context, '?editor');
  });

  it('asks for the map on the page, with the line typed and corrected there', async () => {
    await waitForConsole(page, 'Enter Map:');
    await page.keyboard.type('mapx');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('2');
    assert.equal(await consoleText(page), 'Enter Map:map2');
    await page.keyboard.press('Enter');
    await pastTitle(page);
    await waitForPicture(page, path.join(ref, 'opened.png'));
  });

  it('keeps a map saved with [ in the browser and offers it as a download', async () => {
    await page.keyboard.press('KeyH');
    await page.keyboard.press('Space');
    await page.keyboard.press('BracketLeft');
    await waitForPicture(page, path.join(ref, 'saved.png'));
    await page.waitForFunction(() => Vokulo.stored > 0 && Vokulo.pendingStores === 0, { timeout: 10000 });
    const link = await page.evaluate(async () => {
      const a = document.getElementById('download-map');
      a.addEventListener('click', e => e.preventDefault(), { once: true });   // no download dialog here
      a.click();
      const text = await (await fetch(a.href)).text();
      return { hidden: a.hidden, text: a.textContent, name: a.download, shown: a.parentElement.querySelector('.name').textContent, content: text };
    });
    assert.deepEqual({ ...link, content: undefined },
      { hidden: false, text: 'Download map', name: 'map2.map', shown: 'map2.map', content: undefined });
    assert.equal(link.content, saved.toString('latin1'));
  });

  it('keeps the picture at the largest whole scale of the page, the links under or beside it where there is room', async () => {
    // [viewport, where the links go]: under the picture when it leaves them a line, else beside it
    // when it leaves them a column, else nowhere until there is room.
    const cases = [
      [[1280, 835], 'under'], [[1920, 1080], 'under'], [[700, 450], 'under'],
      [[1500, 800], 'beside'],
      [[1280, 820], 'nowhere'], [[960, 600], 'nowhere'],
    ];
    for (const [[width, height], where] of cases) {
      await page.setViewport({ width, height });
      await nextFrame(page);
      const { screen, links, view } = await boxes(page, '#screen', '#files');
      const want = Math.floor(Math.min(width / 320, height / 200));
      assert.equal(screen.width / 320, want, `${width}x${height}: scale`);
      assert.equal(screen.height / 200, want, `${width}x${height}: scale`);
      assert.ok(inside(screen, view), `${width}x${height}: the picture within the page`);
      const placed = !links.width ? 'nowhere' : links.top >= screen.bottom ? 'under' : links.left >= screen.right ? 'beside' : 'over';
      assert.equal(placed, where, `${width}x${height}: the links`);
      if (links.width) assert.ok(inside(links, view), `${width}x${height}: the links within the page`);
    }
    await page.setViewport({ width: 1024, height: 720 });
  });

  it('opens the saved map again after a reload', async () => {
    await page.goto(base + '?editor=map2');
    await waitForConsole(page, 'Press Space');
    assert.doesNotMatch(await consoleText(page), /Enter Map:/);
    await pastTitle(page);
    await waitForPicture(page, path.join(reopened, 'opened.png'));
    assert.equal(await page.evaluate(() => document.getElementById('download-map').download), 'map2.map');
  });

  it('ends on Esc with the closing report in the console, the saved map still the one offered', async () => {
    // A tile painted (with a brush other than the saved one's) and not saved: Esc keeps it aside as
    // map2.unsaved.map, which is no saved map.
    await page.keyboard.press('KeyH');
    await page.keyboard.press('KeyH');
    await page.keyboard.press('Space');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Vokulo.exitStatus !== null);
    const text = await consoleText(page);
    assert.match(text, /Unsaved work kept in \/game\/KARVELT\/MAPS\/map2\.unsaved\.map\n/);
    assert.match(text, /Vokulo v1\.0 Terminated\nExecution Successful\n/);
    assert.equal(await page.$eval('#screen', c => getComputedStyle(c).display), 'none');
    const link = await page.evaluate(async () => {
      const a = document.getElementById('download-map');
      a.addEventListener('click', e => e.preventDefault(), { once: true });
      a.click();
      return { name: a.download, content: await (await fetch(a.href)).text() };
    });
    assert.deepEqual(link, { name: 'map2.map', content: saved.toString('latin1') });
  });
});

describe('the editor\'s mouse in the page', { timeout: 60000 }, () => {
  it('paints with a click and a drag, scrolls with the wheel, as the window does', async () => {
    const ref = headless('mouse', `
      0 press space
      0 release space
      300 press space
      300 release space
      1000 mouse 60 40
      1100 mousedown left
      1200 mouse 90 40
      1300 mouse 120 55
      1400 mouseup left
      1500 wheel 1
      1600 mouse 200 100
      1700 mousedown right
      1750 mouseup right
      2000 shot mouse.png`, ['--editor', 'map1']);
    const page = await open(await browser.createBrowserContext(), '?editor=map1');
    await pastTitle(page);
    await pause(500);
    const box = await page.$eval('#screen', c => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width / 320]; });
    const at = (x, y) => [box[0] + (x + 0.5) * box[2], box[1] + (y + 0.5) * box[2]];
    await page.mouse.move(...at(60, 40));
    await page.mouse.down();
    await page.mouse.move(...at(90, 40));
    await page.mouse.move(...at(120, 55));
    await page.mouse.up();
    await page.mouse.wheel({ deltaY: -100 });
    await page.mouse.move(...at(200, 100));
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await waitForPicture(page, path.join(ref, 'mouse.png'));
    assert.equal(await page.evaluate(() => window.scrollY), 0);
  });
});

describe('options in the address', { timeout: 60000 }, () => {
  it('?seed=N seeds the random draws as --seed N does', async () => {
    const script = `
      0 press space
      0 release space
      300 press space
      300 release space
      1000 press '
      1050 release '
      1500 shot sea.png`;
    const seven = headless('seed7', script, ['--editor', 'map1', '--seed', '7']);
    const eight = headless('seed8', script, ['--editor', 'map1', '--seed', '8']);
    const page = await open(await browser.createBrowserContext(), '?editor=map1&seed=7');
    await pastTitle(page);
    await pause(500);
    await page.keyboard.press('Quote');
    await waitForPicture(page, path.join(seven, 'sea.png'));
    assert.notEqual(await canvasDiff(page, path.join(eight, 'sea.png')), 0, 'another seed fills another sea');
  });

  it('a bad value is told in the console, and cannot add an option of its own', async () => {
    const context = await browser.createBrowserContext();
    const cases = [
      ['?seed=soon', /vokulo: bad seed "soon"/],
      ['?seed=--headless', /vokulo: bad seed "--headless"/],
      ['?editor=../map1', /vokulo: bad map name "\.\.\/map1"/],
      ['?editor=--headless', /vokulo: bad map name "--headless" in the address/],
    ];
    for (const [query, told] of cases) {
      const page = await open(context, query);
      await waitForConsole(page, 'bad ');
      assert.match(await consoleText(page), told, query);
      assert.doesNotMatch(await consoleText(page), /Startup/, query);
      await page.close();
    }
  });
});

// ---------------------------------------------------------------- touch and gamepads
// A phone's page, upright and on its side, and a tablet's on its side.
const PHONE = { width: 390, height: 664, hasTouch: true, isMobile: true };
const PHONESIDE = { width: 844, height: 390, hasTouch: true, isMobile: true };
const TABLETSIDE = { width: 1024, height: 768, hasTouch: true, isMobile: true };

// A stand-in for the browser's gamepads, put in before the page loads: testPad(index, buttons
// pressed, [stick x, stick y]) plugs in or sets a pad on the standard layout, testPad(index, null)
// pulls it out. Full screen is only counted: `fullscreenAsked`.
function fakeGamepads(page) {
  return page.evaluateOnNewDocument(() => {
    const pads = [];
    window.testPad = (index, pressed = [], stick = [0, 0]) => {
      pads[index] = pressed && {
        id: 'Test pad', index, connected: true, mapping: 'standard', timestamp: performance.now(),
        buttons: Array.from({ length: 17 }, (_, b) => ({ pressed: pressed.includes(b), touched: false, value: +pressed.includes(b) })),
        axes: [...stick, 0, 0],
      };
    };
    navigator.getGamepads = () => pads.slice();
    window.fullscreenAsked = 0;
    Element.prototype.requestFullscreen = () => {
      window.fullscreenAsked++;
      return Promise.resolve();
    };
  });
}

// The middle of each button of the on-screen pad, by the key it holds, and of the direction pad.
function padPlaces(page) {
  return page.evaluate(() => {
    const at = {};
    for (const b of document.querySelectorAll('#pad [data-key]')) {
      const r = b.getBoundingClientRect();
      at[b.dataset.key] = [r.left + r.width / 2, r.top + r.height / 2];
    }
    const d = document.getElementById('dpad').getBoundingClientRect();
    at.middle = [d.left + d.width / 2, d.top + d.height / 2];
    at.nearright = [d.left + 0.8 * d.width, d.top + 0.3 * d.height];   // between the arms, nearer Right
    at.off = [d.left + d.width / 2, d.top - 40];                       // the stage above the pad
    at.blank = [(d.right + document.getElementById('actions').getBoundingClientRect().left) / 2, at.middle[1]];
    return at;
  });
}

async function tap(page, [x, y]) {
  await (await page.touchscreen.touchStart(x, y)).end();
}

describe('the on-screen pad and gamepads in the page', { timeout: 120000 }, () => {
  let ref;
  before(() => { ref = walk(); });

  it('shows the pad on touch screens only, under the picture or beside it, with buttons for thumbs, the picture kept large', async () => {
    const desk = await open(await browser.createBrowserContext());
    await pastTitle(desk);
    assert.equal(await desk.$eval('#pad', p => p.hidden), true);
    assert.ok(await desk.$$eval('#pad [data-key]', list => list.every(b => !b.getBoundingClientRect().width)), 'no button shown');
    assert.equal((await boxes(desk, '#screen')).screen.width, 960);
    await tap(desk, [20, 20]);
    assert.equal(await desk.$eval('#pad', p => p.hidden), false, 'shown from the first touch on');
    await desk.close();

    const page = await open(await browser.createBrowserContext());
    // [page, where the pad goes, the picture's scale]: on a tablet on its side the pad's halves
    // leave the picture 2x, as much as the page would give it without the pad's least room.
    for (const [view, where, scale] of [[PHONE, 'under', 1], [PHONESIDE, 'beside', 1], [TABLETSIDE, 'beside', 2], [PHONE, 'under', 1]]) {
      await page.setViewport(view);
      if (where === 'under' && !(await page.evaluate(() => document.body.classList.contains('screen')))) {
        await waitForConsole(page, 'Press Space');
        await page.keyboard.press('Space');
        await waitForPicture(page, path.join(ref, 'title.png'));
      }
      await nextFrame(page);
      const b = await boxes(page, '#screen', '#dpad', '#actions', '.up', '.down', '.left', '.right', '.space', '.esc');
      const name = `${view.width}x${view.height}`;
      assert.equal(b.screen.width, 320 * scale, `${name}: the picture's scale`);
      for (const part of ['screen', 'dpad', 'actions']) assert.ok(inside(b[part], b.view), `${name}: ${part} within the page`);
      for (const button of ['up', 'down', 'left', 'right', 'space', 'esc']) {
        assert.ok(b[button].width >= 48 && b[button].height >= 48, `${name}: ${button} is ${b[button].width}x${b[button].height}`);
        assert.ok(!overlap(b[button], b.screen), `${name}: ${button} off the picture`);
      }
      if (where === 'under') assert.ok(b.dpad.top >= b.screen.bottom && b.actions.top >= b.screen.bottom, `${name}: under`);
      else assert.ok(b.dpad.right <= b.screen.left && b.actions.left >= b.screen.right, `${name}: beside`);
    }
    await page.close();
  });

  it('plays the demo by touch as by the keys: Space by its button, a walk held on the direction pad', async () => {
    const page = await open(await browser.createBrowserContext(), '?seed=1');
    await page.setViewport(PHONE);
    await waitForConsole(page, 'Press Space');
    const at = await padPlaces(page);
    for (const picture of ['title', 'message1', 'message2', 'village']) {
      await tap(page, at.Space);
      await waitForPicture(page, path.join(ref, picture + '.png'));
    }
    // A second finger comes and goes on the pad beside the buttons while the first holds Right.
    const walking = await page.touchscreen.touchStart(...at.ArrowRight);
    await pause(1000);
    await tap(page, at.blank);
    await pause(2000);
    await walking.end();
    await waitForPicture(page, path.join(ref, 'walked.png'));
    await page.close();
  });

  it('plays the demo with a gamepad plugged in while the page runs: A and B as Space, the stick as the arrows', async () => {
    const page = await (await browser.createBrowserContext()).newPage();
    await fakeGamepads(page);
    await page.goto(base + '?seed=1');
    await waitForConsole(page, 'Press Space');
    const press = async button => {
      await page.evaluate(b => testPad(0, [b]), button);
      await nextFrame(page);
      await page.evaluate(() => testPad(0));
      await nextFrame(page);
    };
    for (const [button, picture] of [[0, 'title'], [0, 'message1'], [1, 'message2'], [0, 'village']]) {
      await press(button);
      await waitForPicture(page, path.join(ref, picture + '.png'));
    }
    await page.evaluate(() => testPad(0, [], [0.9, 0.1]));
    await pause(3000);
    await page.evaluate(() => testPad(0));
    await waitForPicture(page, path.join(ref, 'walked.png'));
    await page.close();
  });
});

describe('the page while its data loads, and the pads\' keys', { timeout: 60000 }, () => {
  // A phone's page whose game data stops halfway: the program does not start, and the keys the
  // pads send are seen as the game would see them, in `keyLog`.
  let page, release, at;

  before(async () => {
    release = holdFile('vokulo.data');
    page = await (await browser.createBrowserContext()).newPage();
    await fakeGamepads(page);
    await page.setViewport(PHONE);
    await page.goto(base);
    await page.evaluate(() => {
      window.keyLog = [];
      for (const type of ['keydown', 'keyup']) addEventListener(type, e => keyLog.push(type.slice(3) + ' ' + e.code));
    });
    at = await padPlaces(page);
  });

  after(async () => {
    release();
    await page.close();
  });

  it('shows how far the data has come as a bar in the console\'s letters and colours, not as byte counts', async () => {
    await page.waitForFunction(() => document.getElementById('progress').value >= 0.5);
    const shown = await page.evaluate(() => {
      const bar = document.getElementById('progress'), box = document.getElementById('loading');
      return { value: bar.value, text: box.textContent.trim(), color: getComputedStyle(box).color, width: bar.getBoundingClientRect().width };
    });
    assert.ok(Math.abs(shown.value - 0.5) < 0.01, `the bar at ${shown.value}`);
    assert.equal(shown.text, 'Loading… 50%');
    assert.equal(shown.color, 'rgb(170, 170, 170)');
    assert.ok(shown.width >= 100, 'a bar to see');
  });

  // Each case is a row of steps, each with the keys it sends: `down CODE`, `up CODE`.
  async function play(cases, step) {
    for (const [name, steps] of cases) {
      const state = {};
      for (const [i, [what, keys]] of steps.entries()) {
        await step(state, ...what);
        await nextFrame(page);
        assert.deepEqual(await page.evaluate(() => keyLog.splice(0)), keys, `${name}, step ${i + 1} (${what.join(' ')})`);
      }
    }
  }

  const blur = () => page.evaluate(() => window.dispatchEvent(new Event('blur')));

  it('holds a key while a touch is on its button, and lets go when the touch ends, leaves the pad or is cancelled', async () => {
    const cases = [
      ['a tap', [[['touch', 1, 'Space'], ['down Space']], [['lift', 1], ['up Space']]]],
      ['a slide from arm to arm, off the pad and back', [
        [['touch', 1, 'ArrowRight'], ['down ArrowRight']],
        [['slide', 1, 'ArrowUp'], ['up ArrowRight', 'down ArrowUp']],
        [['slide', 1, 'off'], ['up ArrowUp']],
        [['slide', 1, 'ArrowUp'], ['down ArrowUp']],
        [['lift', 1], ['up ArrowUp']]]],
      ['the direction pad\'s dead middle, then between two arms', [
        [['touch', 1, 'middle'], []],
        [['slide', 1, 'nearright'], ['down ArrowRight']],
        [['lift', 1], ['up ArrowRight']]]],
      ['walking while Space is pressed', [
        [['touch', 1, 'ArrowRight'], ['down ArrowRight']],
        [['touch', 2, 'Space'], ['down Space']],
        [['lift', 2], ['up Space']],
        [['lift', 1], ['up ArrowRight']]]],
      ['two fingers on one button', [
        [['touch', 1, 'Escape'], ['down Escape']],
        [['touch', 2, 'Escape'], ['down Escape']],
        [['lift', 1], []],
        [['lift', 2], ['up Escape']]]],
      ['a touch the browser cancels', [[['cancellable', 'ArrowLeft'], ['down ArrowLeft']], [['cancel'], ['up ArrowLeft']]]],
      ['the page losing focus', [
        [['touch', 1, 'ArrowDown'], ['down ArrowDown']],
        [['blur'], ['up ArrowDown']],
        [['slide', 1, 'ArrowUp'], []],
        [['lift', 1], []]]],
      ['the keyboard holding the key first', [
        [['key', 'down', 'ArrowRight'], ['down ArrowRight']],
        [['touch', 1, 'ArrowRight'], ['down ArrowRight']],
        [['lift', 1], []],
        [['key', 'up', 'ArrowRight'], ['up ArrowRight']]]],
      ['the keyboard letting go first', [
        [['touch', 1, 'ArrowRight'], ['down ArrowRight']],
        [['key', 'down', 'ArrowRight'], ['down ArrowRight']],
        [['key', 'up', 'ArrowRight'], []],
        [['lift', 1], ['up ArrowRight']]]],
    ];
    // A touch the browser cancels is sent by a session of the test's own, which can cancel it.
    const cdp = await page.createCDPSession();
    const cdpTouch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    await play(cases, async (fingers, verb, a, b) => {
      if (verb === 'touch') fingers[a] = await page.touchscreen.touchStart(...at[b]);
      else if (verb === 'slide') await fingers[a].move(...at[b]);
      else if (verb === 'lift') await fingers[a].end();
      else if (verb === 'cancellable') await cdpTouch('touchStart', [{ x: at[a][0], y: at[a][1], id: 1 }]);
      else if (verb === 'cancel') await cdpTouch('touchCancel', []);
      else if (verb === 'blur') await blur();
      else await page.keyboard[a](b);
    });
    assert.equal(await page.$$eval('#pad .held', list => list.length), 0, 'no button left lit');
  });

  it('plays the keys of gamepads as the window does, the stick with its dead zone', async () => {
    const cases = [
      ['A and B', [[[0, [0]], ['down Space']], [[0, [0, 1]], ['down Space']], [[0, [1]], []], [[0, []], ['up Space']]]],
      ['the D-pad', [[[0, [12]], ['down ArrowUp']], [[0, [12, 15]], ['down ArrowRight']], [[0, [13]], ['up ArrowUp', 'down ArrowDown', 'up ArrowRight']],
        [[0, [14]], ['up ArrowDown', 'down ArrowLeft']], [[0, []], ['up ArrowLeft']]]],
      ['Start held as Esc', [[[0, [9]], ['down Escape']], [[0, []], ['up Escape']]]],
      ['Back for full screen', [[[0, [8]], []], [[0, []], []]]],
      ['the stick: held past 16000 of 32767, let go within 12000', [
        [[0, [], [0.48, 0]], []], [[0, [], [0.49, 0]], ['down ArrowRight']], [[0, [], [0.37, 0]], []],
        [[0, [], [0.36, 0]], ['up ArrowRight']], [[0, [], [-0.6, -0.6]], ['down ArrowLeft', 'down ArrowUp']],
        [[0, [], [0, 0.9]], ['up ArrowLeft', 'up ArrowUp', 'down ArrowDown']], [[0, []], ['up ArrowDown']]]],
      ['two pads on one key', [[[0, [0]], ['down Space']], [[1, [1]], ['down Space']], [[0, []], []], [[1, []], ['up Space']], [[1, null], []]]],
      ['a pad pulled out while held', [[[0, [], [1, 0]], ['down ArrowRight']], [[0, null], ['up ArrowRight']], [[0, []], []]]],
      ['the page losing focus', [
        [[0, [0]], ['down Space']], [['blur'], ['up Space']], [[0, [0]], []], [[0, []], []], [[0, [0]], ['down Space']], [[0, []], ['up Space']]]],
    ];
    await play(cases, async (_, index, ...pad) => {
      if (index === 'blur') await blur();
      else await page.evaluate((i, p) => testPad(i, ...p), index, pad);
    });
    assert.equal(await page.evaluate(() => fullscreenAsked), 1);
  });
});
