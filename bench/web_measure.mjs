// The page's figures for `make bench`, as "name value" lines on standard
// output for bench/report.cpp: what a browser downloads, the first frame after
// the page starts, the live show's frame work, each frame's music time against
// the sound at the speaker, and its scene changes, in
// headless Chromium with the page on 127.0.0.1.
//   node bench/web_measure.mjs SITE [--seconds S] [--runs N]
// S (default: the whole show) is how long the live show plays; N (default 5)
// how many fresh loads of the page the first frame is timed over. A scene
// change is timed twice: its pass's wall time, which the machine's other work
// stretches, and the processor time of the page's task that ran it (Chromium's
// trace), which it does not.
import fs from 'node:fs';
import path from 'node:path';

import {animationFrameAt, openPage, play, sleep, startBrowser, startServer} from '../harness/chromium.mjs';
import {median, pageRecords, recordAudioTimestamps, shareWithin, speakerOffsets} from '../harness/page_sync.mjs';

const SITE_FILES = ['index.html', 'page.js', 'page.css', 'vornak.js', 'vornak.wasm'];
const TRACE_BEFORE_CHANGE_SECONDS = 1;   // tracing starts this long before a scene ends
const LOAD_MS = 120000;
const SYNC_FROM_SECONDS = 1;   // music time: frames before it are not judged against the speaker (the test's window)
const FRAME_SECONDS = 1 / 60;

function options(argv) {
  const o = {site: null, seconds: Infinity, runs: 5};
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--seconds') o.seconds = Number(argv[++i]);
    else if (argv[i] === '--runs') o.runs = Number(argv[++i]);
    else o.site = path.resolve(argv[i]);
  }
  if (!o.site) throw new Error('usage: web_measure.mjs SITE [--seconds S] [--runs N]');
  return o;
}

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

function say(name, value) {
  console.log(`web.${name} ${typeof value === 'number' ? +value.toFixed(4) : value}`);
}

// A fresh load, nothing cached, play pressed the moment the page can start:
// when the first picture is on the canvas, and the bytes that came over the
// network (the page's resource timing, headers included).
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
    return await page.evaluate(() => ({
      firstFrameMs: window.vornakPage.firstFrameMs,
      transferBytes: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
                                .reduce((sum, entry) => sum + entry.transferSize, 0),
    }));
  } finally {
    await page.close();
  }
}

// The processor and wall time of the page's animation frame task that ran
// the pass starting at `startMs` (page clock), from a trace with a mark.
function taskOfPass(trace, markName, markMs, startMs) {
  const events = JSON.parse(new TextDecoder().decode(trace)).traceEvents;
  const task = animationFrameAt(events, markName, markMs, startMs);
  return task && task.tdur !== undefined ? {cpuMs: task.tdur / 1000, wallMs: task.dur / 1000} : null;
}

// The live show for `seconds`, every scene change inside traced.
async function live(browser, url, seconds) {
  const page = await openPage(browser, url);
  const changes = [];
  try {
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
      const trace = await page.tracing.stop();
      const passes = await page.evaluate(() => window.vornakPage.passes);
      const index = passes.findIndex((p, i) => i > 0 && p.scene === scene + 1 && passes[i - 1].scene === scene);
      if (index < 0) continue;
      const pass = passes[index];
      const next = passes[index + 1];
      changes.push({into: scene + 1, workMs: pass.workMs, gapMs: next ? next.startMs - pass.startMs : pass.workMs,
                    task: taskOfPass(trace, markName, markMs, pass.startMs)});
    }
    if (until < showEnd) {
      await page.waitForFunction((t) => window.vornakPage.module._vornak_music_time() >= t,
                                 {timeout: (until + 60) * 1000, polling: 100}, until);
    } else {
      await page.waitForFunction(() => window.vornakPage.state === 'ended', {timeout: (until + 60) * 1000, polling: 200});
    }
    const records = await pageRecords(page);
    return {passes: records.passes, changes, sync: speakerOffsets(records, SYNC_FROM_SECONDS, Infinity)};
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

    const {passes, changes, sync} = await live(chromium.browser, server.url, o.seconds);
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
    say('pace_wall', (last.music - first.music) / ((last.startMs - first.startMs) / 1000));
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
