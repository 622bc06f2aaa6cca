// The page on a phone, by touch alone, in headless Chromium emulating an
// iPhone 13 and a Pixel 5 (their screens, pixel ratios and touch), upright and
// sideways: the start card readable with finger-sized controls, a tap to
// start, the picture fitted with its shape kept, the controls a tap brings
// and time takes away, one scene per tap of "Next scene", "Stop" to the end
// card and "Play again", full screen or the note where the browser has none,
// a second visit served from the browser's cache, and what a bad ?at= is told.
// Takes the screenshots of the start card, the controls and the end card
// (docs/phone-*.png are copies).
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {openPage, PHONES, sleep, startBrowser, startServer, TEST_OUT, waitForMusic, waitForState}
  from './support.mjs';

const LOAD_MS = 90000;
const FINGER_PX = 44;          // CSS pixels: the least a control may measure either way (Apple's 44 pt)
const SMALLEST_TEXT_PX = 14;   // CSS pixels: text below this is hard to read on a phone
const OFF_CENTRE_PX = 2;       // a card's space above against its space below
const CONTROLS_GONE_MS = 20000;   // the controls fade 3 s after the last tap: room for a loaded machine
const SETTLE_MS = 500;         // about 30 frames: a held key would have skipped several scenes by then
const ROTATIONS = ['iPhone 13', 'iPhone 13 landscape', 'Pixel 5', 'Pixel 5 landscape'];
const SECOND_VISIT_BYTES_AT_MOST = 50000;
const FIRST_VISIT_BYTES_AT_LEAST = 5000000;   // the module, compressed: the cache was empty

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

async function withPhone(name, url, body) {
  const page = await openPage(chromium.browser, url, {phone: PHONES[name]});
  try {
    await body(page);
    assert.deepEqual(page.consoleLines.filter((line) => line.startsWith('page error')), [], name);
  } finally {
    await page.close();
  }
}

// What of the visible elements under `selector` lies outside the window, or
// has text smaller than SMALLEST_TEXT_PX; each control's size, and whether
// the page scrolls sideways.
function layoutOf(page, selector) {
  return page.evaluate((selector, smallest) => {
    const outside = [];
    const small = [];
    const controls = [];
    for (const e of document.querySelectorAll(`${selector}, ${selector} *`)) {
      if (!e.checkVisibility({opacityProperty: true, visibilityProperty: true})) continue;
      const box = e.getBoundingClientRect();
      const name = e.id || e.className || e.tagName;
      if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
        outside.push(`${name} [${box.left},${box.top},${box.right},${box.bottom}]`);
      }
      const ownText = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
      if (ownText && parseFloat(getComputedStyle(e).fontSize) < smallest) small.push(name);
      if (e.tagName === 'BUTTON') controls.push({name, width: box.width, height: box.height});
    }
    // The space above and below what the element shows, for a card centred in the window.
    const shown = [...document.querySelector(selector).children].filter((e) => e.checkVisibility())
                                                                .map((e) => e.getBoundingClientRect());
    const above = Math.min(...shown.map((box) => box.top));
    const below = innerHeight - Math.max(...shown.map((box) => box.bottom));
    return {outside, small, controls, sideways: document.documentElement.scrollWidth > innerWidth, above, below};
  }, selector, SMALLEST_TEXT_PX);
}

function assertCentred(layout, what) {
  assert.ok(Math.abs(layout.above - layout.below) <= OFF_CENTRE_PX,
            `${what}: ${layout.above} px above, ${layout.below} px below`);
}

function assertReadable(layout, what) {
  assert.deepEqual(layout.outside, [], `${what}: outside the window`);
  assert.deepEqual(layout.small, [], `${what}: text under ${SMALLEST_TEXT_PX} px`);
  assert.equal(layout.sideways, false, `${what}: the page scrolls sideways`);
  for (const c of layout.controls) {
    assert.ok(c.width >= FINGER_PX && c.height >= FINGER_PX, `${what}: ${c.name} is ${c.width} x ${c.height} px`);
  }
}

const controlsShown = (page) => page.$eval('#controls', (e) => e.classList.contains('shown'));

// The ids of the controls a viewer sees (not faded out).
const visibleControls = (page) => page.$$eval('#controls > *', (all) =>
  all.filter((e) => e.checkVisibility({opacityProperty: true, visibilityProperty: true})).map((e) => e.id));

async function tapPicture(page) {
  const box = await page.$eval('#picture', (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 3};
  });
  await page.touchscreen.tap(box.x, box.y);
}

// A tap on the picture brings the controls; then a tap on `id`.
async function tapControl(page, id) {
  await tapPicture(page);
  await page.waitForFunction((id) => document.getElementById(id).checkVisibility({visibilityProperty: true}),
                             {timeout: 5000}, id);
  await page.tap('#' + id);
}

const scene = (page) => page.evaluate(() => window.vornakPage.module._vornak_scene());

// A screenshot at the phone's size in CSS pixels (small enough for docs/).
async function screenshot(page, name) {
  const size = await page.evaluate(() => ({width: innerWidth, height: innerHeight, ratio: devicePixelRatio}));
  await page.screenshot({path: path.join(TEST_OUT, name),
                         clip: {x: 0, y: 0, width: size.width, height: size.height, scale: 1 / size.ratio}});
}

test('upright and sideways on both phones: the start card fits and reads, a tap starts the show, the picture ' +
     'fits with its shape kept, and a tap brings finger-sized controls that go again', {timeout: 400000}, async (t) => {
  for (const name of ROTATIONS) {
    await t.test(name, {timeout: 120000}, () => withPhone(name, server.url, async (page) => {
      await waitForState(page, 'ready', LOAD_MS);
      const card = await layoutOf(page, '#start');
      assertReadable(card, `${name}, the start card`);
      assertCentred(card, `${name}, the start card`);
      assert.equal(await page.$eval('.keys', (e) => e.checkVisibility()), false,
                   'the keys are described on a phone without a keyboard');
      assert.equal(await page.$eval('.hint', (e) => e.checkVisibility()), true);
      if (name === 'iPhone 13') await screenshot(page, 'phone-start.png');

      await page.tap('#play');
      await waitForState(page, 'playing', 30000);
      const fit = await page.$eval('#picture', (e) => {
        const r = e.getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height, windowWidth: innerWidth,
                windowHeight: innerHeight};
      });
      assert.ok(Math.abs(fit.width * 3 - fit.height * 4) <= 4, `the picture is ${fit.width} x ${fit.height}`);
      assert.ok(Math.abs(fit.width - fit.windowWidth) <= 1 || Math.abs(fit.height - fit.windowHeight) <= 1,
                `the picture ${fit.width} x ${fit.height} does not fill the window's width or height`);
      assert.ok(fit.left >= -0.5 && fit.top >= -0.5 && fit.left + fit.width <= fit.windowWidth + 0.5 &&
                fit.top + fit.height <= fit.windowHeight + 0.5, `the picture ${JSON.stringify(fit)} overflows`);
      assert.ok(Math.abs(fit.left * 2 + fit.width - fit.windowWidth) <= 1 &&
                Math.abs(fit.top * 2 + fit.height - fit.windowHeight) <= 1, 'the picture is off centre');

      // The controls show for a moment as the show starts, then go.
      await page.waitForFunction(() => !document.getElementById('controls').classList.contains('shown'),
                                 {timeout: CONTROLS_GONE_MS});
      await page.waitForFunction(() => getComputedStyle(document.getElementById('controls')).visibility === 'hidden',
                                 {timeout: 5000});
      assert.deepEqual(await visibleControls(page), []);
      await tapPicture(page);
      await page.waitForFunction(() => document.getElementById('stop').checkVisibility({opacityProperty: true,
                                                                                         visibilityProperty: true}),
                                 {timeout: 5000});
      assert.deepEqual((await visibleControls(page)).sort(), ['fullscreen', 'skip', 'stop']);
      assert.equal(await page.evaluate(() => window.vornakPage.state), 'playing', 'the tap did more than show');
      await sleep(300);   // the fade in
      assertReadable(await layoutOf(page, '#controls'), `${name}, the controls`);
      if (name === 'iPhone 13') await screenshot(page, 'phone-controls.png');
      await page.waitForFunction(() => !document.getElementById('controls').classList.contains('shown'),
                                 {timeout: CONTROLS_GONE_MS});
      assert.equal(await page.evaluate(() => window.vornakPage.state), 'playing');
    }));
  }
});

test('by touch alone: each tap of "Next scene" skips one scene, even two taps in a row; "Stop" ends the show ' +
     'with the end card and silence, and "Play again" plays from the start', {timeout: 400000}, async (t) => {
  for (const name of ['iPhone 13', 'Pixel 5 landscape']) {
    await t.test(name, {timeout: 180000}, () => withPhone(name, server.url, async (page) => {
      await waitForState(page, 'ready', LOAD_MS);
      await page.tap('#play');
      await waitForState(page, 'playing', 30000);
      await waitForMusic(page, 0.5, 30000);

      for (const taps of [1, 1, 2]) {
        const from = await scene(page);
        await tapControl(page, 'skip');
        for (let i = 1; i < taps; i++) await page.tap('#skip');
        await page.waitForFunction((s) => window.vornakPage.module._vornak_scene() >= s, {timeout: 10000},
                                   from + taps);
        await sleep(SETTLE_MS);
        assert.equal(await scene(page), from + taps, `${taps} tap(s) from scene ${from}`);
      }
      assert.ok(await page.evaluate(() => window.vornakPage.module._vornak_music_time()) < 31,
                'the music passed the first scene\'s end by itself: the skips are not told apart');

      await tapControl(page, 'stop');
      await waitForState(page, 'ended', 10000);
      assert.equal(await page.$eval('#end', (e) => e.checkVisibility()), true);
      assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
      assert.equal(await page.evaluate(() => window.vornakPage.module.webAudioOutput), undefined,
                   'the sound goes on after Stop');
      const card = await layoutOf(page, '#end');
      assertReadable(card, `${name}, the end card`);
      assertCentred(card, `${name}, the end card`);
      if (name === 'iPhone 13') await screenshot(page, 'phone-end.png');

      await page.tap('#again');
      await waitForState(page, 'playing', 10000);
      assert.equal(await scene(page), 0);
      assert.ok(await page.evaluate(() => window.vornakPage.module._vornak_music_time()) < 1);
    }));
  }
});

// The full-screen button's label once the stage is in full screen (or out
// of it): the label follows at the fullscreenchange event, which the browser
// sends after document.fullscreenElement has changed.
async function fullscreenLabel(page, inFullscreen) {
  const label = inFullscreen ? 'Leave full screen' : 'Full screen';
  await page.waitForFunction((want) => (document.fullscreenElement?.id === 'stage') === want, {timeout: 5000},
                             inFullscreen);
  await page.waitForFunction((label) => document.getElementById('fullscreen').textContent === label,
                             {timeout: 5000}, label).catch(() => {});
  return page.$eval('#fullscreen', (e) => e.textContent);
}

test('full screen by touch where the browser has it; where it has not (Safari on an iPhone), the controls say ' +
     'so in place of the button', {timeout: 300000}, async (t) => {
  await t.test('Pixel 5', {timeout: 120000}, () => withPhone('Pixel 5', server.url, async (page) => {
    await waitForState(page, 'ready', LOAD_MS);
    await page.tap('#play');
    await waitForState(page, 'playing', 30000);
    await tapControl(page, 'fullscreen');
    assert.equal(await fullscreenLabel(page, true), 'Leave full screen');
    await tapControl(page, 'fullscreen');
    assert.equal(await fullscreenLabel(page, false), 'Full screen');
    assert.equal(await page.evaluate(() => window.vornakPage.state), 'playing');
  }));

  await t.test('iPhone 13 without the Fullscreen API', {timeout: 120000}, async () => {
    const page = await chromium.browser.newPage();
    try {
      await page.emulate(PHONES['iPhone 13']);
      await page.evaluateOnNewDocument(() => {
        delete Element.prototype.requestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
      });
      await page.goto(server.url);
      await waitForState(page, 'ready', LOAD_MS);
      await page.tap('#play');
      await waitForState(page, 'playing', 30000);
      await tapPicture(page);
      await page.waitForFunction(() => document.getElementById('no-fullscreen').checkVisibility(), {timeout: 5000});
      assert.deepEqual((await visibleControls(page)).sort(), ['no-fullscreen', 'skip', 'stop']);
      assert.match(await page.$eval('#no-fullscreen', (e) => e.textContent), /cannot show the page full screen/);
      assertReadable(await layoutOf(page, '#controls'), 'the controls with the note');
    } finally {
      await page.close();
    }
  });
});

test(`a second visit comes from the browser's cache: the page asked again and answered 304, nothing else ` +
     `asked for, under ${SECOND_VISIT_BYTES_AT_MOST / 1000} kB`, {timeout: 200000}, async (t) => {
  const context = await chromium.browser.createBrowserContext();   // a cache of its own, empty
  try {
    const visit = async () => {
      const page = await context.newPage();
      try {
        await page.emulate(PHONES['Pixel 5']);
        const responses = [];
        page.on('response', (r) => responses.push({file: new URL(r.url()).pathname, status: r.status(),
                                                   cached: r.fromCache()}));
        await page.goto(server.url);
        await waitForState(page, 'ready', LOAD_MS);
        const bytes = await page.evaluate(() => performance.getEntriesByType('navigation')
          .concat(performance.getEntriesByType('resource')).reduce((sum, e) => sum + e.transferSize, 0));
        return {responses, bytes};
      } finally {
        await page.close();
      }
    };
    const first = await visit();
    assert.ok(first.bytes >= FIRST_VISIT_BYTES_AT_LEAST, `the first visit transferred ${first.bytes} bytes`);
    const second = await visit();
    t.diagnostic(`first visit ${first.bytes} bytes, second ${second.bytes}: ${JSON.stringify(second.responses)}`);
    const page = second.responses.filter((r) => r.file === '/');
    const others = second.responses.filter((r) => r.file !== '/');
    assert.deepEqual(page.map((r) => r.status), [304], 'the page is not revalidated: ' + JSON.stringify(page));
    assert.deepEqual(others.filter((r) => !r.cached), [], 'asked of the server again');
    assert.deepEqual(others.map((r) => r.file).sort(), ['/page.css', '/page.js', '/vornak.js', '/vornak.wasm']);
    assert.ok(second.bytes < SECOND_VISIT_BYTES_AT_MOST, `the second visit transferred ${second.bytes} bytes`);
  } finally {
    await context.close();
  }
});

test('a bad ?at= is told what is wrong: a time outside the show (however large) or no time at all',
     {timeout: 300000}, async () => {
  const outside = /^\?at=(\S+) is outside the show \(from 0 up to 263\.35 s\)$/;
  const notATime = /^\?at= takes a music time in seconds, such as \?at=100\.5$/;
  const cases = [
    {at: '300', says: outside},
    {at: '1e309', says: outside},
    {at: '-1e309', says: outside},
    {at: '-1', says: outside},
    {at: '263.35', says: outside},
    {at: '', says: notATime},
    {at: 'abc', says: notATime},
    {at: '5s', says: notATime},
    {at: '0x10', says: notATime},
    {at: 'Infinity', says: notATime},
    {at: '1,5', says: notATime},
  ];
  for (const c of cases) {
    await withPhone('iPhone 13', `${server.url}?at=${encodeURIComponent(c.at)}`, async (page) => {
      await waitForState(page, 'problem', LOAD_MS);
      const text = await page.$eval('#problem-text', (e) => e.checkVisibility() ? e.textContent : '');
      assert.match(text, c.says, `?at=${c.at}`);
      if (c.says === outside) assert.equal(text.match(outside)[1], c.at, 'the time as the address gives it');
      assertReadable(await layoutOf(page, '#problem'), `?at=${c.at}`);
    });
  }
});
