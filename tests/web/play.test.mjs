// The three games' pages played in headless Chromium as a player plays them: keys and a click,
// the save read back from the page and compared with what the desktop writes, a reload that
// keeps it, the picture after the reload compared pixel for pixel with the desktop build's
// picture of the same save, a second tab on the same save refused, and a copy to the browser's
// storage that fails said on the page. Needs `scripts/web.sh build`, the release build
// (the desktop games and tests/e2e/e2e_screenshot) and an X display for the desktop's pictures.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';

import { canvasPixels, closePages, desktopPicture, differingPixels, differingRows, openGame, pageFile, servePages, startBrowser,
  storageSettled, untilDrawn } from './support.mjs';

let pages;
let chrome;
before(async () => {
  pages = await servePages();
  chrome = await startBrowser();
});
afterEach(closePages);
after(async () => {
  await chrome?.close();
  pages?.close();
});

// The farm's save with one sunflower at (x, y), as the desktop writes it.
function oneSunflower(x, y) {
  return `{\n    "score_eco": 100.0,\n    "plantes": [\n        {\n            "pos": [\n                ${x},\n` +
    `                ${y}\n            ],\n            "nom": "Tournesol"\n        }\n    ]\n}`;
}

const FARM_SAVE = '/saves/tarvelune/data/historique.json';

async function untilSaved(page, file) {
  await page.waitForFunction((name) => FS.analyzePath(name).exists, { timeout: 30000, polling: 50 }, file);
  await storageSettled(page);
}

// What the player sees must be what the desktop shows: not one pixel apart. `shaped`: rows
// [first, last] of large text, which the web's SDL_ttf lays out without HarfBuzz (the desktop's
// has it), so that glyphs may sit a pixel apart there; everything else must be the same.
function assertSamePicture(web, desktop, what, shaped = []) {
  assert.deepEqual([web.width, web.height], [desktop.width, desktop.height], `${what}: the canvas's size`);
  const rows = differingRows(web, desktop);
  const outside = rows.filter(([first, last]) => !shaped.some(([from, to]) => first >= from && last <= to));
  if (shaped.length === 0) assert.equal(differingPixels(web, desktop), 0, `${what}: pixels that differ, in rows ${JSON.stringify(rows)}`);
  assert.deepEqual(outside, [], `${what}: rows that differ from the desktop's picture`);
}

// Lines the browser prints about the test's own reading of the canvas, and its notice that
// SDL's audio plays through an old kind of audio node.
const quiet = (said) => said.filter((line) => !line.startsWith('warn: Canvas2D') &&
  !line.startsWith('warn: The ScriptProcessorNode is deprecated'));

describe('the farm', () => {
  test('plants with E, keeps the farm through a reload, and shows what the desktop shows', async () => {
    const { page, said } = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(page);
    assert.equal(await pageFile(page, FARM_SAVE), null, 'nothing is saved before the first planting');
    await page.keyboard.press('KeyD');
    await page.keyboard.press('KeyE');
    await untilSaved(page, FARM_SAVE);
    const saved = await pageFile(page, FARM_SAVE);
    const [, x, y] = saved.match(/"pos": \[\s+(\d+),\s+(\d+)/);
    assert.equal(saved, oneSunflower(x, y), 'the save, byte for byte as the desktop writes it');

    await page.reload();
    await untilDrawn(page);
    assert.equal(await pageFile(page, FARM_SAVE), saved, 'the farm read back from the browser after a reload');
    const web = await canvasPixels(page);
    const desktop = await desktopPicture('tarvelune', 'Tarvelune', { 'data/historique.json': saved });
    assertSamePicture(web, desktop.picture, 'the farm after the reload');
    assert.deepEqual(quiet(said), [], 'nothing said on the console');
    await page.close();
  });

  test('at rest wakes only at the end of each rest, as the desktop does: no animation frame runs', async () => {
    const page = await chrome.browser.newPage();
    // The page's animation frames and timers, counted as they run.
    await page.evaluateOnNewDocument(() => {
      window.__woken = { frames: 0, timers: 0 };
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => frame((time) => { window.__woken.frames++; callback(time); });
      const timeout = window.setTimeout.bind(window);
      window.setTimeout = (callback, ms, ...rest) =>
        timeout((...args) => { window.__woken.timers++; if (typeof callback === 'function') callback(...args); }, ms, ...rest);
    });
    await page.goto(pages.url('tarvelune.html'));
    await untilDrawn(page);
    // The farm shown, nothing held: it rests from its next frame on.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const before = await page.evaluate(() => ({ ...window.__woken }));
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const after = await page.evaluate(() => ({ ...window.__woken }));
    assert.equal(after.frames - before.frames, 0, 'animation frames run while the farm rests');
    assert.ok(after.timers > before.timers, 'the rests end, each on its timer');
    // A key still wakes it at once, and the step that follows draws.
    await page.keyboard.press('KeyD');
    await page.waitForFunction((was) => window.__woken.frames > was, { timeout: 30000, polling: 50 }, after.frames);
    await page.close();
  });

  // The planting's own copy to the browser's storage fails (the storage full for a moment), so
  // only the save made as the page is hidden or closed can keep it.
  async function plantWithItsCopyFailing(page) {
    await page.evaluate(() => {
      const real = IDBFS.reconcile;
      IDBFS.reconcile = (from, to, done) => {
        IDBFS.reconcile = real;
        done(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
      };
    });
    await page.keyboard.press('KeyD');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => !document.getElementById('trouble').hidden, { timeout: 30000 });
    await storageSettled(page);
    return pageFile(page, FARM_SAVE);
  }

  test('a page hidden keeps a planting whose own save did not reach the storage', async () => {
    const { page } = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(page);
    const planted = await plantWithItsCopyFailing(page);
    assert.match(planted, /"Tournesol"/);
    // Another tab in front: this one is hidden, and saves.
    const other = await chrome.browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.getElementById('trouble').hidden, { timeout: 30000 });
    await storageSettled(page);
    await other.close();
    await page.reload();
    await untilDrawn(page);
    assert.equal(await pageFile(page, FARM_SAVE), planted, 'the planting read back from the browser');
    await page.close();
  });

  test('a tab closed keeps a planting whose own save did not reach the storage', async () => {
    const first = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(first.page);
    const planted = await plantWithItsCopyFailing(first.page);
    // Closed as a player closes a tab: the page's unload handlers run.
    const closed = new Promise((resolve) => first.page.once('close', resolve));
    await first.page.close({ runBeforeUnload: true });
    await closed;
    const again = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(again.page);
    assert.equal(await pageFile(again.page, FARM_SAVE), planted, 'the planting read back from the browser');
    await again.page.close();
  });

  test('a second tab on the same farm is refused, and the first plays on', async () => {
    const first = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(first.page);
    const second = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await second.page.waitForFunction(() => document.body.dataset.ended === '1', { timeout: 30000 });
    const said = await second.page.$eval('#trouble', (line) => line.textContent);
    assert.match(said, /^tarvelune: \/saves\/tarvelune: the game in another tab uses this save/);
    await second.page.close();
    // The first still plays: a planting lands.
    const before = await pageFile(first.page, FARM_SAVE);
    await first.page.keyboard.press('KeyS');
    await first.page.keyboard.press('KeyE');
    await first.page.waitForFunction((name, was) => FS.readFile(name, { encoding: 'utf8' }) !== was,
      { timeout: 30000, polling: 50 }, FARM_SAVE, before);
    await first.page.close();
  });

  test('a save the browser does not keep is said on the page and in the title', async () => {
    const { page } = await openGame(chrome.browser, pages.url('tarvelune.html'));
    await untilDrawn(page);
    // The browser's storage full: every copy to it fails, as with no room left.
    await page.evaluate(() => {
      IDBFS.reconcile = (from, to, done) => done(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    });
    await page.keyboard.press('KeyQ');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => !document.getElementById('trouble').hidden, { timeout: 30000 });
    assert.equal(await page.$eval('#trouble', (line) => line.textContent),
      'tarvelune: the browser did not keep the last save: QuotaExceededError: The quota has been exceeded.');
    // That very save counts as failed, as its copy did: the title says so, as the desktop's
    // window title does, with no other save needed to hear of it.
    await page.waitForFunction(() => document.title.startsWith('Tarvelune - save failed'), { timeout: 30000 });
    assert.equal(await page.title(), 'Tarvelune - save failed: The quota has been exceeded.');
    // The next save fails the same way, and the title keeps saying so.
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => document.title.startsWith('Tarvelune - save failed'), { timeout: 30000 });
    await page.close();
  });
});

describe('Beacons', () => {
  test('lights a beacon with a click, keeps it through a reload, and shows what the desktop shows', async () => {
    const { page, said } = await openGame(chrome.browser, pages.url('beacons.html'));
    await untilDrawn(page);
    const canvas = await page.$('#canvas');
    const box = await canvas.boundingBox();
    await page.keyboard.press('Space');  // the title goes
    await page.keyboard.press('Space');  // the beacon under the cursor is lit
    await untilSaved(page, '/saves/beacons/beacons.json');
    const saved = await pageFile(page, '/saves/beacons/beacons.json');
    assert.match(saved, /"beacons"/);
    // A click in the middle of the board lights (or puts out) the beacon there and saves again.
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction((was) => FS.readFile('/saves/beacons/beacons.json', { encoding: 'utf8' }) !== was,
      { timeout: 30000, polling: 50 }, saved);
    await storageSettled(page);
    const clicked = await pageFile(page, '/saves/beacons/beacons.json');

    await page.reload();
    await untilDrawn(page);
    assert.equal(await pageFile(page, '/saves/beacons/beacons.json'), clicked);
    const web = await canvasPixels(page);
    const desktop = await desktopPicture('examples/beacons/beacons', 'Beacons', { 'beacons.json': clicked });
    // The title's two lines, in large type, over rows 200 to 340.
    assertSamePicture(web, desktop.picture, 'Beacons after the reload, its title over the board', [[200, 340]]);
    assert.deepEqual(quiet(said), [], 'nothing said on the console');
    await page.close();
  });
});

describe('lamps, the smallest game', () => {
  test('lights a lamp with Space, keeps it through a reload, and shows what the desktop shows', async () => {
    const { page } = await openGame(chrome.browser, pages.url('lamps.html'));
    await untilDrawn(page);
    await page.keyboard.press('Space');
    await untilSaved(page, '/saves/lamps/lamps.json');
    const saved = await pageFile(page, '/saves/lamps/lamps.json');
    assert.equal(saved, '{\n    "lamps": 1\n}');
    await page.reload();
    await untilDrawn(page);
    const web = await canvasPixels(page);
    const desktop = await desktopPicture('examples/minimal/lamps', 'Lamps', { 'lamps.json': saved });
    assertSamePicture(web, desktop.picture, 'lamps after the reload');
    await page.close();
  });
});
