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
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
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

// The title of the demo, as the program draws it.
let titlePng;
function title() {
  if (!titlePng) titlePng = path.join(headless('title', '0 press space\n0 release space\n500 shot title.png'), 'title.png');
  return titlePng;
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
    ref = headless('game', `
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

  it('offers an F12 screenshot as a download, the picture shown, and says so in the text box area', async () => {
    await hold(page, 'F12', 100);
    await page.waitForFunction(() => !document.getElementById('download-screenshot').hidden, { timeout: 10000 });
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

  it('keeps the whole picture above the links, at the largest whole scale that leaves them room', async () => {
    for (const [width, height] of [[1280, 835], [1280, 840], [960, 600], [700, 450], [1920, 1080]]) {
      await page.setViewport({ width, height });
      await page.evaluate(() => new Promise(resolve => requestAnimationFrame(resolve)));   // past the resize event
      const box = await page.evaluate(() => {
        const c = document.getElementById('screen').getBoundingClientRect();
        const bar = document.getElementById('files').getBoundingClientRect();
        return { top: c.top, bottom: c.bottom, scale: c.width / 320, bartop: bar.top, barbottom: bar.bottom, page: innerHeight };
      });
      const room = height - (box.barbottom - box.bartop);
      const want = Math.floor(Math.min(width / 320, room / 200));
      assert.equal(box.scale, want, `${width}x${height}: scale`);
      assert.ok(box.top >= 0 && box.bottom <= box.bartop && box.barbottom <= box.page,
        `${width}x${height}: picture ${box.top}..${box.bottom}, links ${box.bartop}..${box.barbottom}`);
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
