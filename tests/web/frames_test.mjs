// ?at=SECONDS: the frame a viewer sees at that music time, every earlier frame
// run first, byte for byte the frame `vornak-capture --at SECONDS` writes, at
// a table of times: every scene, the beats and shakes, the fades, the head's
// pulse with the track's level, the translucent waves and the credits'
// colour-keyed animation. One page runs the show forward through the table
// (the first time from its address, the rest through the page's stillAt).
// Also takes the README's screenshot of the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {canvasRgb, captureStill, differingPixels, openPage, readPng, startBrowser, startServer, TEST_OUT,
        waitForState} from './support.mjs';

const TIMES = [
  {at: 0, what: 'logo, the first frame'},
  {at: 0.65, what: 'the first beat\'s shake'},
  {at: 0.7, what: 'after the first beat'},
  {at: 15.3, what: 'the spiralling creature'},
  {at: 26.55, what: 'the creature and caption fading'},
  {at: 27.85, what: 'a late beat'},
  {at: 30.9, what: 'the opening\'s last fade'},
  {at: 33, what: 'the head'},
  {at: 36.4, what: 'the head pulsing with the track\'s level'},
  {at: 41.5, what: 'the village'},
  {at: 52, what: 'the village, later'},
  {at: 62.5, what: 'the solar system'},
  {at: 72.5, what: 'the room'},
  {at: 82.5, what: 'the eyes scene'},
  {at: 91.9, what: 'the cheese fading'},
  {at: 93.3, what: 'the cheese, half faded'},
  {at: 98.5, what: 'the mouse leaping'},
  {at: 124.5, what: 'the well'},
  {at: 134.5, what: 'the boat'},
  {at: 145, what: 'the translucent waves'},
  {at: 155.5, what: 'the drums\' shake'},
  {at: 160, what: 'the drums, later'},
  {at: 165.5, what: 'the picture'},
  {at: 186.5, what: 'the piano'},
  {at: 196.5, what: 'the bed'},
  {at: 227.1, what: 'the credits\' animation, first frames'},
  {at: 227.5, what: 'the credits\' animation'},
  {at: 232.7, what: 'the credits\' animation, later'},
  {at: 238.5, what: 'the second credits page'},
  {at: 258.5, what: 'the end, keeping the last page'},
  {at: 262.9, what: 'the last frame'},
];
const SCREENSHOT_AT = 145;   // the page as the README shows it
const CAPTURES_AT_ONCE = 2;
const SHOW_MS = 600000;      // the whole show offline in the page, on a loaded machine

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

async function captureAll(folder) {
  fs.mkdirSync(folder, {recursive: true});
  const files = new Map();
  const queue = [...TIMES];
  async function worker() {
    for (let time = queue.shift(); time; time = queue.shift())
      files.set(time.at, await captureStill(time.at, path.join(folder, `capture-${time.at}.png`)));
  }
  await Promise.all(Array.from({length: CAPTURES_AT_ONCE}, worker));
  return files;
}

test('?at= frames are byte for byte the capture tool\'s at every time of the table', {timeout: 1200000},
     async () => {
  const captures = await captureAll(path.join(TEST_OUT, 'frames'));
  const page = await openPage(chromium.browser, `${server.url}?at=${TIMES[0].at}`,
                              {viewport: {width: 1024, height: 640}});
  const differences = [];
  try {
    await waitForState(page, 'still', SHOW_MS);
    for (const time of TIMES) {
      const frame = await page.evaluate((at) => window.vornakPage.stillAt(at), time.at);
      const expected = readPng(captures.get(time.at));
      const count = differingPixels(await canvasRgb(page), expected.rgb);
      if (count !== 0) differences.push(`${time.at} s (frame ${frame}, ${time.what}): ${count} pixels differ`);
      if (time.at === SCREENSHOT_AT) await page.screenshot({path: path.join(TEST_OUT, 'page.png')});
    }
  } finally {
    await page.close();
  }
  assert.deepEqual(differences, []);
});
