// The page's figures for `make bench`, as "name value" lines on standard
// output for bench/report.cpp: what a browser downloads on a first and on a
// second visit, the first frame after the page starts, the live show's frame
// work (the canvas's putImageData apart), each frame's music time against the
// sound at the speaker, and its scene changes, and the live show on a
// processor slowed four times, in headless Chromium with the page on
// 127.0.0.1.
//   node bench/web_measure.mjs SITE [--seconds S] [--runs N] [--paced-seconds P]
// S (default: the whole show) is how long the live show plays; N (default 5)
// how many fresh loads of the page the first frame is timed over; P (default
// 45, past two scene changes) how far the show plays slowed, and as it is for
// reference, against its sound. A scene change is
// timed twice: its pass's wall time, which the machine's other work stretches,
// and the processor time of the page's task that ran it (Chromium's trace),
// which it does not.
import fs from 'node:fs';
import path from 'node:path';

import {animationFrameAt, openPage, play, sleep, startBrowser, startServer, waitForMusic, waitForState}
  from '../harness/chromium.mjs';
import {median, pageRecords, recordAudioTimestamps, shareWithin, speakerOffset, speakerOffsets}
  from '../harness/page_sync.mjs';

const SITE_FILES = ['index.html', 'page.js', 'page.css', 'vornak.js', 'vornak.wasm'];
const TRACE_BEFORE_CHANGE_SECONDS = 1;   // tracing starts this long before a scene ends
const LOAD_MS = 120000;
const SYNC_FROM_SECONDS = 1;   // music time: frames before it are not judged against the speaker (the test's window)
const FRAME_SECONDS = 1 / 60;
// A mid-range phone's processor against this machine's (the DevTools
// protocol's Emulation.setCPUThrottlingRate).
const THROTTLE_RATE = 4;
const DISPLAY_FRAME_MS = 1000 / 60;      // headless Chromium's display

function options(argv) {
  const o = {site: null, seconds: Infinity, runs: 5, pacedSeconds: 45};
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--seconds') o.seconds = Number(argv[++i]);
    else if (argv[i] === '--runs') o.runs = Number(argv[++i]);
    else if (argv[i] === '--paced-seconds') o.pacedSeconds = Number(argv[++i]);
    else o.site = path.resolve(argv[i]);
  }
  if (!o.site) throw new Error('usage: web_measure.mjs SITE [--seconds S] [--runs N] [--paced-seconds P]');
  return o;
}

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

const snakeCase = (name) => name.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());

function say(name, value) {
  console.log(`web.${name} ${typeof value === 'number' ? +value.toFixed(4) : value}`);
}

// The bytes that came over the network for the page so far (its resource
// timing, headers included; nothing for what came from the browser's cache).
function transferred() {
  return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
                    .reduce((sum, entry) => sum + entry.transferSize, 0);
}

// A fresh load, nothing cached, play pressed the moment the page can start:
// when the first picture is on the canvas, and the bytes that came over the
// network.
async function firstFrame(browser, url) {
  const page = await browser.newPage();
  try {
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(() => {
      const pressWhenReady = setInterval(() => {
        const button = document.getElementById('play');
        if (button && !button.disabled) {
          clearInterval(pressWhenReady);
          button.click();
        }
      }, 1);
    });
    await page.goto(url);
    await page.waitForFunction(() => window.vornakPage && window.vornakPage.firstFrameMs !== null,
                               {timeout: LOAD_MS, polling: 50});
    return {firstFrameMs: await page.evaluate(() => window.vornakPage.firstFrameMs),
            transferBytes: await page.evaluate(transferred)};
  } finally {
    await page.close();
  }
}

// Two visits in a browser context of its own (its cache empty at first), each
// until the page can start: the bytes the second one transferred.
async function secondVisit(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const bytes = [];
    for (let visit = 0; visit < 2; visit++) {
      const page = await context.newPage();
      await page.goto(url);
      await waitForState(page, 'ready', LOAD_MS);
      bytes.push(await page.evaluate(transferred));
      await page.close();
    }
    return {first: bytes[0], second: bytes[1]};
  } finally {
    await context.close();
  }
}

// The display's frames from the first of `passes` to the last, and how many
// of them got no new picture.
function droppedFrames(passes) {
  const displayFrames = Math.round((passes[passes.length - 1].startMs - passes[0].startMs) / DISPLAY_FRAME_MS) + 1;
  return {displayFrames, dropped: displayFrames - passes.length};
}

// From here the page times its putImageData calls, the canvas's own part of
// a frame's work: window.puts holds the pass (its index in passes) and the
// time (ms) of each.
async function timePuts(page) {
  await page.evaluate(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.puts = [];
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      const start = performance.now();
      put.apply(this, args);
      window.puts.push({pass: window.vornakPage.passes.length, ms: performance.now() - start});
    };
  });
}

// The live show with the page's processor slowed `rate` times (1: as it is),
// up to `seconds` of music, against the sound (the page's audio timestamps):
// each frame's music time against the music at the speaker while its picture
// is seen (harness/page_sync.mjs), the pace of one against the other, the
// gaps in the sound, and the display's frames that got no new picture.
async function paced(browser, url, seconds, rate) {
  const page = await openPage(browser, url);
  try {
    await waitForState(page, 'ready', LOAD_MS);
    await page.emulateCPUThrottling(rate);
    await play(page, LOAD_MS);
    await recordAudioTimestamps(page);
    await waitForMusic(page, seconds, (seconds + 60) * 1000);
    const records = await pageRecords(page);
    const judged = records.passes.filter((p) => p.music >= SYNC_FROM_SECONDS && p.readMs >= records.stamps[0].at);
    const offsets = judged.map((p) => speakerOffset(records, p));
    const {displayFrames, dropped} = droppedFrames(judged);
    return {
      frames: judged.length,
      displayFrames,
      dropped,
      syncMedianMs: median(offsets) * 1000,
      syncWithinAFrame: shareWithin(offsets, FRAME_SECONDS),
      syncP99AbsMs: percentile(offsets.map(Math.abs), 0.99) * 1000,
      pace: slope(judged.map((p, i) => [p.music - offsets[i], p.music])),
      soundGaps: records.segments.length - 1,
      workMedianMs: median(judged.map((p) => p.workMs)),
      workP99Ms: percentile(judged.map((p) => p.workMs), 0.99),
      seconds: judged[judged.length - 1].music - judged[0].music,
    };
  } finally {
    await page.close();
  }
}

function slope(points) {
  const n = points.length;
  const mx = points.reduce((sum, p) => sum + p[0], 0) / n;
  const my = points.reduce((sum, p) => sum + p[1], 0) / n;
  const sxy = points.reduce((sum, p) => sum + (p[0] - mx) * (p[1] - my), 0);
  const sxx = points.reduce((sum, p) => sum + (p[0] - mx) ** 2, 0);
  return sxy / sxx;
}

// The processor and wall time of the page's animation frame task that ran
// the pass starting at `startMs` (page clock), from a trace with a mark.
function taskOfPass(events, markName, markMs, startMs) {
  const task = animationFrameAt(events, markName, markMs, startMs);
  return task && task.tdur !== undefined ? {cpuMs: task.tdur / 1000, wallMs: task.dur / 1000, ts: task.ts} : null;
}

// The processor time of every animation frame task of a trace but the one
// that started at `ts` (ms).
function frameTasksCpuMs(events, ts) {
  return events.filter((e) => e.name === 'FireAnimationFrame' && e.ph === 'X' && e.tdur !== undefined && e.ts !== ts)
               .map((e) => e.tdur / 1000);
}

// The live show for `seconds`, every scene change inside traced.
async function live(browser, url, seconds) {
  const page = await openPage(browser, url);
  const changes = [];
  const frameCpuMs = [];
  try {
    await waitForState(page, 'ready', LOAD_MS);
    await timePuts(page);
    await play(page, LOAD_MS);
    await recordAudioTimestamps(page);
    const showEnd = await page.evaluate(() => window.vornakPage.module._vornak_show_seconds());
    const until = Math.min(seconds, showEnd);
    for (let scene = 0; ; scene++) {
      const end = await page.evaluate((s) => window.vornakPage.module._vornak_scene_end(s), scene);
      if (end < 0 || end >= until) break;
      await page.waitForFunction((t) => window.vornakPage.module._vornak_music_time() >= t,
                                 {timeout: (end + 60) * 1000, polling: 50}, end - TRACE_BEFORE_CHANGE_SECONDS);
      await page.tracing.start({categories: ['devtools.timeline', 'blink.user_timing']});
      const markName = `vornak-change-${scene + 1}`;
      const markMs = await page.evaluate((name) => performance.mark(name).startTime, markName);
      await page.waitForFunction((s) => window.vornakPage.module._vornak_scene() > s || window.vornakPage.state === 'ended',
                                 {timeout: 60000, polling: 50}, scene);
      await sleep(200);
      const events = JSON.parse(new TextDecoder().decode(await page.tracing.stop())).traceEvents;
      const passes = await page.evaluate(() => window.vornakPage.passes);
      const index = passes.findIndex((p, i) => i > 0 && p.scene === scene + 1 && passes[i - 1].scene === scene);
      if (index < 0) continue;
      const pass = passes[index];
      const next = passes[index + 1];
      const task = taskOfPass(events, markName, markMs, pass.startMs);
      changes.push({into: scene + 1, workMs: pass.workMs, gapMs: next ? next.startMs - pass.startMs : pass.workMs,
                    task});
      frameCpuMs.push(...frameTasksCpuMs(events, task ? task.ts : null));
    }
    if (until < showEnd) {
      await page.waitForFunction((t) => window.vornakPage.module._vornak_music_time() >= t,
                                 {timeout: (until + 60) * 1000, polling: 100}, until);
    } else {
      await page.waitForFunction(() => window.vornakPage.state === 'ended', {timeout: (until + 60) * 1000, polling: 200});
    }
    const records = await pageRecords(page);
    const puts = await page.evaluate(() => window.puts);
    return {passes: records.passes, changes, puts, frameCpuMs, sync: speakerOffsets(records, SYNC_FROM_SECONDS, Infinity)};
  } finally {
    await page.close();
  }
}

async function main() {
  const o = options(process.argv.slice(2));
  say('wasm_bytes', fs.statSync(path.join(o.site, 'vornak.wasm')).size);
  say('files_gz_bytes', SITE_FILES.reduce((sum, f) => sum + fs.statSync(path.join(o.site, f + '.gz')).size, 0));
  const server = await startServer(o.site);
  const chromium = await startBrowser();
  try {
    say('chromium', (await chromium.browser.version()).replace(/\s+/g, '_'));
    const loads = [];
    for (let i = 0; i < o.runs; i++) loads.push(await firstFrame(chromium.browser, server.url));
    say('first_frame_ms', median(loads.map((l) => l.firstFrameMs)));
    say('first_frame_max_ms', Math.max(...loads.map((l) => l.firstFrameMs)));
    say('first_frame_runs', loads.length);
    say('transfer_bytes', median(loads.map((l) => l.transferBytes)));
    const visits = await secondVisit(chromium.browser, server.url);
    say('first_visit_bytes', visits.first);
    say('second_visit_bytes', visits.second);

    for (const [name, rate] of [['unthrottled', 1], ['throttled', THROTTLE_RATE]]) {
      const run = await paced(chromium.browser, server.url, o.pacedSeconds, rate);
      say(`${name}.rate`, rate);
      for (const [key, value] of Object.entries(run)) say(`${name}.${snakeCase(key)}`, value);
    }

    const {passes, changes, puts, frameCpuMs, sync} = await live(chromium.browser, server.url, o.seconds);
    // The show's last pass finds the track over (music time -1).
    const shown = passes.filter((p) => p.music >= 0);
    const work = shown.map((p) => p.workMs);
    const first = shown[0];
    const last = shown[shown.length - 1];
    say('live_seconds', last.music - first.music);
    say('frames', shown.length);
    say('work_median_ms', median(work));
    say('work_p99_ms', percentile(work, 0.99));
    say('work_max_ms', Math.max(...work));
    // Each shown frame's time in putImageData, 0 where it put nothing.
    const putMs = passes.map(() => 0);
    for (const put of puts) if (put.pass < putMs.length) putMs[put.pass] += put.ms;
    const shownPut = putMs.filter((ms, i) => passes[i].music >= 0);
    const putPasses = new Set(puts.filter((put) => put.pass < passes.length && passes[put.pass].music >= 0)
                                  .map((put) => put.pass));
    say('put_median_ms', median(shownPut));
    say('put_p99_ms', percentile(shownPut, 0.99));
    say('put_frames', putPasses.size);
    if (frameCpuMs.length > 0) {
      say('work_cpu_frames', frameCpuMs.length);
      say('work_cpu_median_ms', median(frameCpuMs));
      say('work_cpu_p99_ms', percentile(frameCpuMs, 0.99));
    }
    say('pace_wall', (last.music - first.music) / ((last.startMs - first.startMs) / 1000));
    const {displayFrames, dropped} = droppedFrames(shown);
    say('display_frames', displayFrames);
    say('dropped', dropped);
    // Each frame's music time less the music at the speaker (the page's audio timestamps).
    say('sync_frames', sync.length);
    say('sync_median_ms', median(sync) * 1000);
    say('sync_within_a_frame', shareWithin(sync, FRAME_SECONDS));
    say('sync_p90_abs_ms', percentile(sync.map(Math.abs), 0.9) * 1000);
    say('sync_worst_ms', sync.reduce((w, d) => Math.abs(d) > Math.abs(w) ? d : w, 0) * 1000);
    say('changes', changes.length);
    if (changes.length > 0) {
      const worst = changes.reduce((w, c) => c.workMs > w.workMs ? c : w);
      say('change_worst_ms', worst.workMs);
      say('change_worst_scene', worst.into);
      const gap = changes.reduce((w, c) => c.gapMs > w.gapMs ? c : w);
      say('change_gap_worst_ms', gap.gapMs);
      say('change_gap_worst_scene', gap.into);
      const traced = changes.filter((c) => c.task);
      if (traced.length > 0) {
        const heaviest = traced.reduce((w, c) => c.task.cpuMs > w.task.cpuMs ? c : w);
        say('change_cpu_worst_ms', heaviest.task.cpuMs);
        say('change_cpu_worst_scene', heaviest.into);
        say('changes_traced', traced.length);
      }
      for (const c of changes) {
        say(`change.${c.into}.work_ms`, c.workMs);
        if (c.task) say(`change.${c.into}.cpu_ms`, c.task.cpuMs);
      }
    }
  } finally {
    await chromium.stop();
    await server.stop();
  }
}

main().catch((error) => {
  console.error('web_measure.mjs: ' + (error.stack || error));
  process.exit(1);
});
