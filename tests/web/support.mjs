// What the web tests share: the pages served from build/web on a port of their own, Debian's
// Chromium started headless with a profile of its own, the desktop build's picture of a game
// started on a given save, and the pixels of both.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const PAGES = path.join(ROOT, 'build/web');
export const DESKTOP = path.join(ROOT, process.env.TARVELUNE_DESKTOP_BUILD || 'build/release');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

// Serves build/web on 127.0.0.1, on a port the system picks.
export async function servePages() {
  const server = http.createServer((request, response) => {
    const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^\/+/, '');
    const file = path.join(PAGES, name);
    if (!file.startsWith(PAGES + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: (page) => `http://127.0.0.1:${server.address().port}/${page}`, close: () => server.close() };
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(folder, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor CHROMIUM set');
}

// Headless Chromium on a fresh profile, offline as this machine is. The sandbox is left on
// except for root, for whom Chromium will not start with it.
export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvelune-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true, pipe: true });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the game, with what it says on the console kept for the test to look at.
const opened = new Set();
export async function openGame(browser, url) {
  const page = await browser.newPage();
  opened.add(page);
  page.once('close', () => opened.delete(page));
  const said = [];
  page.on('console', (message) => said.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => said.push(`pageerror: ${error.message}`));
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  return { page, said };
}

// Closes every page a test left open (one that failed half-way), so that the next one is not
// refused as a second tab on its save.
export async function closePages() {
  await Promise.all([...opened].map((page) => page.close().catch(() => {})));
}

// Waits until the game has drawn its first frame: the canvas holds more than one colour.
export async function untilDrawn(page) {
  await page.waitForFunction(() => {
    if (document.body.dataset.ended) throw new Error(document.getElementById('trouble').textContent);
    const canvas = document.getElementById('canvas');
    if (!canvas || canvas.width < 2 || typeof FS === 'undefined') return false;
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 4; i < pixels.length; i += 4) if (pixels[i] !== pixels[0] || pixels[i + 1] !== pixels[1]) return true;
    return false;
  }, { timeout: 60000, polling: 100 });
}

// The canvas's pixels as { width, height, rgb } (3 bytes a pixel), once the page has drawn.
export async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 4) text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    return { width: canvas.width, height: canvas.height, data: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
}

// A file of the page's own file system, as text, or null when there is none.
export async function pageFile(page, file) {
  return page.evaluate((name) => (FS.analyzePath(name).exists ? FS.readFile(name, { encoding: 'utf8' }) : null), file);
}

// Waits until every copy of the page's saves to the browser's storage has ended.
export async function storageSettled(page) {
  await page.evaluate(() => Module.tarveluneStorage.settled());
}

// An 8-bit RGB or RGBA PNG, not interlaced (as tests/e2e/e2e_screenshot writes), as { width, height, rgb }.
export function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('ascii', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${file}: not an 8-bit RGB PNG`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? line[x - channels] : 0;
      const up = previous[x];
      const upLeft = x >= channels ? previous[x - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        add = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      line[x] = (line[x] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) line.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, rgb };
}

// The rows in which two pictures of the same size differ, as [first, last] pairs.
export function differingRows(a, b) {
  const rows = [];
  for (let y = 0; y < a.height; ++y) {
    const from = y * a.width * 3;
    const differs = !a.rgb.subarray(from, from + a.width * 3).equals(b.rgb.subarray(from, from + a.width * 3));
    if (!differs) continue;
    if (rows.length && rows[rows.length - 1][1] === y - 1) rows[rows.length - 1][1] = y;
    else rows.push([y, y]);
  }
  return rows;
}

// How many pixels differ between two pictures of the same size.
export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++count;
  return count;
}

// The desktop build's picture of `program` started in a fresh folder holding `files` (name →
// text), its window titled `title`, taken once two pictures in a row agree; the game is then
// ended with SIGTERM, which saves. Needs an X display (DISPLAY), as the desktop's window tests do.
export async function desktopPicture(program, title, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvelune-desktop-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  const game = spawn(path.join(DESKTOP, program), [], { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  game.stdout.on('data', (chunk) => { said += chunk; });
  game.stderr.on('data', (chunk) => { said += chunk; });
  const ended = new Promise((resolve) => game.on('exit', (code, signal) => resolve({ code, signal })));
  try {
    const shot = path.join(folder, 'shot.png');
    let last = null;
    for (let attempt = 0; attempt < 100; ++attempt) {
      const taken = spawnSync(path.join(DESKTOP, 'tests/e2e/e2e_screenshot'), [shot, title], { encoding: 'utf8' });
      if (taken.status !== 0) throw new Error(`e2e_screenshot: ${taken.stderr}`);
      const picture = readPng(shot);
      if (last && differingPixels(last, picture) === 0) return { picture, folder, said: () => said };
      last = picture;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    throw new Error(`${program}: its window never held still`);
  } finally {
    game.kill('SIGTERM');
    const end = await ended;
    if (end.code !== 0) throw new Error(`${program} ended with ${JSON.stringify(end)}: ${said}`);
  }
}
