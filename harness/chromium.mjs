// The page in a browser, for the page's tests and benchmarks: the page served
// on 127.0.0.1 by a server process of the caller's own (tools/web/serve.mjs),
// the system's headless Chromium with a private profile, both stopped by
// their process ids; and waiting on what the page says of itself
// (window.vornakPage, programs/web/page/page.js).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CHROMIUM = process.env.VORNAK_CHROMIUM || '/usr/bin/chromium';
const SHOW_SIZE = {width: 800, height: 600};   // pixels: the show's picture, the window's default
const puppeteer = createRequire(path.join(ROOT, 'tools', 'web', 'package.json'))('puppeteer-core');
// Puppeteer's phone profiles by name ('iPhone 13', 'Pixel 5 landscape', ...):
// the screen, its pixel ratio, touch, the browser's user agent.
export const PHONES = puppeteer.KnownDevices;

// Flags for a machine without a display, a GPU or a network, and sound
// without a click (the callers press play all the same).
const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required'];
// Puppeteer's own flags that keep hidden pages at full speed; a test of a
// hidden page takes them away.
const FULL_SPEED_WHEN_HIDDEN = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows'];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Kills a child process by its id and waits for it to go.
async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  process.kill(child.pid, 'SIGTERM');
  const timer = setTimeout(() => {
    if (child.exitCode === null) process.kill(child.pid, 'SIGKILL');
  }, 5000);
  await gone;
  clearTimeout(timer);
}

// tools/web/serve.mjs serving `site` on a free port of 127.0.0.1.
export async function startServer(site) {
  const server = spawn(process.execPath, [path.join(ROOT, 'tools', 'web', 'serve.mjs'), site, '--port', '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve(String(data).trim()));
    server.once('exit', (code) => reject(new Error('serve.mjs ended with status ' + code)));
  });
  return {url, stop: () => stopProcess(server)};
}

// Headless Chromium with a profile of its own, removed when it stops.
export async function startBrowser({throttleHidden = false} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vornak-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: CHROMIUM_FLAGS,
    ignoreDefaultArgs: throttleHidden ? FULL_SPEED_WHEN_HIDDEN : [],
    handleSIGINT: false,
    handleSIGTERM: false,
  });
  const child = browser.process();
  return {
    browser,
    async stop() {
      await browser.close().catch(() => {});
      await stopProcess(child);
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// A page of the browser at `url`, its console lines and errors kept; in a
// window of `viewport`, or as on the phone `phone` (one of PHONES).
export async function openPage(browser, url, {viewport = SHOW_SIZE, phone = null} = {}) {
  const page = await browser.newPage();
  if (phone) await page.emulate(phone);
  else await page.setViewport(viewport);
  page.consoleLines = [];
  page.on('console', (message) => page.consoleLines.push(message.text()));
  page.on('pageerror', (error) => page.consoleLines.push('page error: ' + error.message));
  await page.goto(url);
  return page;
}

export async function waitForState(page, state, timeout) {
  await page.waitForFunction((wanted) => window.vornakPage && window.vornakPage.state === wanted,
                             {timeout, polling: 100}, state);
}

// Presses the show's key for long enough that a frame sees it held, as a
// person's press is (the show reacts to keys held at a frame).
export async function pressKey(page, key, ms = 150) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Starts the show with a click on play, once the page is ready.
export async function play(page, timeout = 60000) {
  await waitForState(page, 'ready', timeout);
  await page.click('#play');
  await waitForState(page, 'playing', timeout);
}

// Waits until the live show's music time reaches `seconds`.
export async function waitForMusic(page, seconds, timeout) {
  await page.waitForFunction((wanted) => window.vornakPage.module._vornak_music_time() >= wanted,
                             {timeout, polling: 100}, seconds);
}

// A page's clock reads whole 0.1 ms steps: a time on it is placed on a
// trace's clock within that.
const PAGE_CLOCK_STEP_US = 100;

// The animation frame task of a Chromium trace (categories devtools.timeline
// and blink.user_timing) that was running at `ms` on the page's clock; the
// trace holds the mark `markName` made at `markMs` on that clock. Its `dur`
// is wall time and `tdur` processor time, in microseconds.
export function animationFrameAt(events, markName, markMs, ms) {
  const mark = events.find((e) => e.name === markName);
  if (!mark) return null;
  const at = mark.ts + (ms - markMs) * 1000;
  const distance = (e) => Math.max(e.ts - at, at - (e.ts + e.dur), 0);
  const tasks = events.filter((e) => e.name === 'FireAnimationFrame' && e.ph === 'X' &&
                                     distance(e) <= 2 * PAGE_CLOCK_STEP_US);
  return tasks.sort((a, b) => distance(a) - distance(b))[0] || null;
}
