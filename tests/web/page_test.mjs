// The page: its start screen and the live show's first picture, the keys as on
// the desktop, the end card and "play again", the picture scaled to the
// window, and what a browser that cannot run the show is told.
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {canvasRgb, captureStill, differingPixels, openPage, play, pressKey, readPng, sleep, startBrowser,
        startServer, TEST_OUT, waitForMusic, waitForState, WIDTH, HEIGHT} from './support.mjs';

const LOAD_MS = 90000;   // the module's download and start on a loaded machine
// s of music played before Escape: far enough from the start that a show
// taken up again where it stopped, rather than from the start, is told apart
// from one whose first frame a loaded machine delays (a second seen at load 15).
const PLAYED_BEFORE_ESCAPE = 6;

let server;
let chromium;
before(async () => {
  server = await startServer();
  chromium = await startBrowser();
});
after(async () => {
  await chromium?.stop();
  await server?.stop();
});

async function withPage(url, body, options) {
  const page = await openPage(chromium.browser, url, options);
  try {
    await body(page);
    assert.deepEqual(page.consoleLines.filter((line) => line.startsWith('page error')), []);
  } finally {
    await page.close();
  }
}

test('the page starts on its title and play button; the first picture is the capture tool\'s frame at 0 s',
     {timeout: 180000}, async () => {
  const expected = readPng(await captureStill(0, path.join(TEST_OUT, 'capture-0.png')));
  await withPage(server.url, async (page) => {
    await waitForState(page, 'ready', LOAD_MS);
    assert.equal(await page.$eval('#start h1', (e) => e.textContent), 'VORNAK');
    assert.equal(await page.$eval('#play', (e) => !e.disabled && e.checkVisibility()), true);
    assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
    // Keeps the first picture the show puts on the canvas at music time 0
    // (the sound starts a moment after the show).
    await page.evaluate(() => {
      const module = window.vornakPage.module;
      const presented = module.onPresent;
      module.onPresent = () => {
        presented();
        if (!window.firstPicture && module._vornak_music_time() === 0 && module._vornak_scene() === 0) {
          const canvas = document.getElementById('picture');
          window.firstPicture = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        }
      };
    });
    await play(page);
    await page.waitForFunction(() => window.firstPicture !== undefined, {timeout: 30000});
    const shown = await canvasRgb(page, 'firstPicture');
    assert.equal(shown.length, WIDTH * HEIGHT * 3);
    assert.equal(differingPixels(shown, expected.rgb), 0);
    assert.equal(await page.title(), 'Krumlo - VORNAK');
  });
});

test('Escape ends the show: the sound stops, the end card offers to play again, and that plays from the start',
     {timeout: 180000}, async () => {
  await withPage(server.url, async (page) => {
    await play(page, LOAD_MS);
    await waitForMusic(page, PLAYED_BEFORE_ESCAPE, 30000);
    // A tap on the output, to hear what it sends.
    await page.evaluate(() => {
      const output = window.vornakPage.module.webAudioOutput;
      window.tap = output.context.createAnalyser();
      output.output.connect(window.tap);
      window.loudest = () => {
        const samples = new Float32Array(window.tap.fftSize);
        window.tap.getFloatTimeDomainData(samples);
        return samples.reduce((peak, s) => Math.max(peak, Math.abs(s)), 0);
      };
    });
    await page.waitForFunction(() => window.loudest() > 0, {timeout: 10000, polling: 50});
    await pressKey(page, 'Escape');
    await waitForState(page, 'ended', 10000);
    assert.equal(await page.$eval('#end', (e) => e.checkVisibility()), true);
    assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
    assert.equal(await page.evaluate(() => window.vornakPage.module.webAudioOutput), undefined);
    await sleep(200);   // longer than the tap's window
    assert.equal(await page.evaluate(() => window.loudest()), 0);

    await page.click('#again');
    await waitForState(page, 'playing', 10000);
    await page.waitForFunction(() => window.vornakPage.passes.length > 0, {timeout: 10000});
    const restart = await page.evaluate(() => window.vornakPage.passes[0]);
    assert.equal(restart.scene, 0);
    assert.ok(restart.music < PLAYED_BEFORE_ESCAPE / 2, `the first frame after play again is at ${restart.music} s`);
    await waitForMusic(page, restart.music + 0.5, 30000);
  });
});

test('Space skips scenes while held, Return writes the scene and the music time to the console, F goes full screen',
     {timeout: 180000}, async () => {
  await withPage(server.url, async (page) => {
    await play(page, LOAD_MS);
    await waitForMusic(page, 0.5, 30000);
    await pressKey(page, ' ');
    const scene = await page.evaluate(() => window.vornakPage.module._vornak_scene());
    assert.ok(scene >= 1, `scene after Space: ${scene}`);

    await pressKey(page, 'Enter');
    await sleep(100);
    const lines = page.consoleLines.filter((line) => /^scene: \d+, next pos: \d+\.\d+$/.test(line));
    assert.ok(lines.length >= 1, 'no "scene: ..., next pos: ..." line: ' + page.consoleLines.join(' | '));
    assert.ok(lines.every((line) => line.startsWith(`scene: ${scene},`)), lines.join(' | '));

    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', {timeout: 5000});
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
    assert.equal(await page.evaluate(() => window.vornakPage.state), 'playing');
  });
});

test('the picture takes the window\'s height or width, whichever is shorter for 4:3', {timeout: 120000}, async () => {
  const windows = [
    {width: 1280, height: 720, picture: [960, 720]},
    {width: 800, height: 1000, picture: [800, 600]},
    {width: 1000, height: 750, picture: [1000, 750]},
  ];
  await withPage(server.url + '?at=0', async (page) => {
    await waitForState(page, 'still', LOAD_MS);
    for (const size of windows) {
      await page.setViewport({width: size.width, height: size.height});
      const box = await page.$eval('#picture', (e) => {
        const r = e.getBoundingClientRect();
        return [r.width, r.height, r.left + r.width / 2, r.top + r.height / 2];
      });
      assert.deepEqual(box.map(Math.round), [...size.picture, size.width / 2, size.height / 2],
                       `window ${size.width} x ${size.height}`);
    }
  });
});

test('a browser without WebAssembly, its SIMD or Web Audio is told what the show needs', {timeout: 120000},
     async () => {
  const browsers = [
    {lacks: 'WebAssembly', script: () => { delete window.WebAssembly; }, says: /cannot run WebAssembly/},
    {lacks: 'SIMD', script: () => { WebAssembly.validate = () => false; }, says: /without SIMD/},
    {lacks: 'Web Audio', script: () => { delete window.AudioContext; delete window.webkitAudioContext; },
     says: /no Web Audio/},
  ];
  for (const browser of browsers) {
    const page = await chromium.browser.newPage();
    try {
      await page.evaluateOnNewDocument(browser.script);
      await page.goto(server.url);
      await waitForState(page, 'problem', 10000);
      const text = await page.$eval('#problem', (e) => e.checkVisibility() ? e.textContent : '');
      assert.match(text, browser.says, `without ${browser.lacks}`);
      assert.equal(await page.$eval('#start', (e) => e.hidden), true);
    } finally {
      await page.close();
    }
  }
});
