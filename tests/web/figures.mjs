// The web pages' figures, measured in headless Chromium: time to the first frame, frame pacing
// while an arrow is held, and wake-ups of the page at rest (callbacks of timers and animation
// frames the page runs). Not a test: `node tests/web/figures.mjs` after `scripts/web.sh build`.
import { openGame, servePages, startBrowser, untilDrawn } from './support.mjs';

const pages = await servePages();
const chrome = await startBrowser();
const page = await chrome.browser.newPage();
await page.setViewport({ width: 1400, height: 900 });
// Counted from the page's first script on: presents (putImageData) and the callbacks it is woken by.
await page.evaluateOnNewDocument(() => {
  window.__figures = { presents: [], wakeups: 0 };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.__figures.presents.push(performance.now());
    return put.apply(this, args);
  };
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => frame((time) => { window.__figures.wakeups++; callback(time); });
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (callback, ms, ...rest) =>
    timeout((...args) => { window.__figures.wakeups++; if (typeof callback === 'function') callback(...args); }, ms, ...rest);
});
await page.goto(pages.url('tarvelune.html'));
await untilDrawn(page);
const first = await page.evaluate(() => window.__figures.presents[0]);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
await sleep(1000);
const restStart = await page.evaluate(() => window.__figures.wakeups);
await sleep(5000);
const restWakeups = (await page.evaluate(() => window.__figures.wakeups)) - restStart;
const before = await page.evaluate(() => window.__figures.presents.length);
await page.keyboard.down('ArrowRight');
await sleep(3000);
await page.keyboard.up('ArrowRight');
const times = await page.evaluate((from) => window.__figures.presents.slice(from), before);
const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
const span = (times[times.length - 1] - times[0]) / 1000;
console.log(`first frame: ${first.toFixed(0)} ms after navigation started`);
console.log(`at rest: ${(restWakeups / 5).toFixed(1)} wake-ups a second`);
console.log(`scrolling: ${((times.length - 1) / span).toFixed(1)} frames a second, gaps median ${gaps[gaps.length >> 1].toFixed(1)} ms, ` +
  `95th ${gaps[Math.floor(gaps.length * 0.95)].toFixed(1)} ms, longest ${gaps[gaps.length - 1].toFixed(1)} ms`);
await chrome.close();
pages.close();
