// The live page against its own audio clock: the music time each frame draws
// is the sound heard while its picture is seen (what the page's audio
// timestamps say is at the speaker then), it keeps the sound's pace, a scene change does not block the page, and a
// hidden page keeps the music going without piling anything up.
//
// The frames are judged together: most within a frame of the sound, and the
// median within a few milliseconds. A busy machine delays single frames and
// the audio device's timestamps by tens of milliseconds (43 ms seen at a load
// of 8 to 13); a show clock that is off by a frame or more moves the median
// and the whole share. The figures (median, share, worst) are make bench's
// (bench/web_measure.mjs).
//
// The pace is judged against the audio clock's own timestamps, not against
// the wall clock: the browser's audio device sets the pace of what is heard,
// and on a loaded machine it falls behind the wall clock (0.98 seen at a load
// of 21), which the show must follow. A show clock that stalls or runs at a
// wrong rate still parts from the audio clock. That the audio clock runs at
// all is checked against the wall clock, loosely.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {heardContextTime, median, pageRecords, recordAudioTimestamps, shareWithin, speakerOffset, speakerOffsets}
  from '../../harness/page_sync.mjs';
import {animationFrameAt, FRAME_SECONDS, openPage, play, sleep, startBrowser, startServer, waitForMusic,
        waitForState} from './support.mjs';

const LOAD_MS = 90000;
const PACE_FROM = 1;          // s of music: the window in which the sync and the pace are judged
const PACE_TO = 21;
const MOST_FRAMES = 0.9;      // the share of frames within a frame of the sound, at least
const MEDIAN_OFF_AT_MOST = 0.004;   // s: the median frame's distance from the sound
const PACE_TOLERANCE = 0.01;  // the music's pace against the audio clock's
const AUDIO_RUNS_AT_LEAST = 0.5;   // the audio clock against the wall clock: it runs
const LONGEST_STALL_SECONDS = 0.2; // the audio clock moving on while the music time stands
const SCENE_CHANGE_AT = 31;   // s of music: the first scene change
const BLOCK_MS_AT_MOST = 50;  // processor time of the page's task that changes scene
const HIDDEN_MS = 8000;       // long enough for several of a hidden page's once-a-second timers
const FRAMES_IN_A_SECOND_AT_MOST = 90;   // a 60 Hz display's, with room; frames held back would come in a burst
const FIRST_BACK_OFF_AT_MOST = 3 * FRAME_SECONDS;   // the first frame after the return: the sound's, not a stale time

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.stop();
});

function slope(points) {
  const n = points.length;
  const mx = points.reduce((s, p) => s + p[0], 0) / n;
  const my = points.reduce((s, p) => s + p[1], 0) / n;
  const sxy = points.reduce((s, p) => s + (p[0] - mx) * (p[1] - my), 0);
  const sxx = points.reduce((s, p) => s + (p[0] - mx) ** 2, 0);
  return sxy / sxx;
}

test('the live page: music time at the speaker, frames within a frame, at the audio clock\'s pace, and a scene change ' +
     `blocking the page less than ${BLOCK_MS_AT_MOST} ms`, {timeout: 300000}, async (t) => {
  const chromium = await startBrowser();
  try {
    const page = await openPage(chromium.browser, server.url);
    await play(page, LOAD_MS);
    await recordAudioTimestamps(page);
    await waitForMusic(page, PACE_TO, 120000);

    await t.test(`most frames draw the music the audio timestamps put at the speaker while they are seen within a ` +
                 `frame, the median within ${MEDIAN_OFF_AT_MOST * 1000} ms`, async () => {
      const off = speakerOffsets(await pageRecords(page), PACE_FROM, PACE_TO);
      assert.ok(off.length > 100, `${off.length} frames in the window`);
      const share = shareWithin(off, FRAME_SECONDS);
      const middle = median(off);
      const worst = off.reduce((w, d) => Math.abs(d) > Math.abs(w) ? d : w, 0);
      t.diagnostic(`${off.length} frames; ${(share * 100).toFixed(1)} % within a frame; median ` +
                   `${(middle * 1000).toFixed(2)} ms; worst ${(worst * 1000).toFixed(2)} ms`);
      assert.ok(share >= MOST_FRAMES, `only ${(share * 100).toFixed(1)} % of the frames are within a frame of the sound`);
      assert.ok(Math.abs(middle) <= MEDIAN_OFF_AT_MOST, `the median frame's music time is ${(middle * 1000).toFixed(1)} ms off`);
    });

    await t.test(`the music time keeps the audio clock's pace within ${PACE_TOLERANCE * 100} % and never stands ` +
                 'while it runs', async () => {
      const {passes, stamps} = await pageRecords(page);
      const judged = passes.filter((p) => p.music >= PACE_FROM && p.music <= PACE_TO)
                           .map((p) => [heardContextTime(stamps, p.readMs), p.music]);
      const pace = slope(judged);
      const inWindow = stamps.filter((s) => s.at >= passes.find((p) => p.music >= PACE_FROM).readMs);
      const first = inWindow[0];
      const last = inWindow[inWindow.length - 1];
      const audioPace = (last.context - first.context) / ((last.at - first.at) / 1000);
      let stall = 0;
      for (let i = 1, since = 0; i < judged.length; i++) {
        if (judged[i][1] > judged[i - 1][1]) since = i;
        stall = Math.max(stall, judged[i][0] - judged[since][0]);
      }
      t.diagnostic(`music against the audio clock ${pace.toFixed(5)}; audio clock against the wall clock ` +
                   `${audioPace.toFixed(5)}; longest stand ${(stall * 1000).toFixed(0)} ms`);
      assert.ok(Math.abs(pace - 1) <= PACE_TOLERANCE, `pace ${pace}`);
      assert.ok(audioPace >= AUDIO_RUNS_AT_LEAST, `the audio clock runs at ${audioPace} of the wall clock's pace`);
      assert.ok(stall <= LONGEST_STALL_SECONDS, `the music time stood for ${stall} s of the audio clock`);
    });

    await t.test(`the scene change at ${SCENE_CHANGE_AT} s takes less than ${BLOCK_MS_AT_MOST} ms of the page's ` +
                 'processor time', async () => {
      await waitForMusic(page, SCENE_CHANGE_AT - 1.5, 60000);
      await page.tracing.start({categories: ['devtools.timeline', 'blink.user_timing']});
      const mark = await page.evaluate(() => performance.mark('vornak-trace').startTime);
      await page.waitForFunction(() => window.vornakPage.module._vornak_scene() >= 1, {timeout: 60000});
      await sleep(300);
      const trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
      const events = trace.traceEvents;
      const markEvent = events.find((e) => e.name === 'vornak-trace');
      const passes = await page.evaluate(() => window.vornakPage.passes);
      const change = passes.find((p, i) => i > 0 && p.scene === 1 && passes[i - 1].scene === 0);
      assert.ok(markEvent && change, 'the trace or the scene change is missing');
      const task = animationFrameAt(events, 'vornak-trace', mark, change.startMs);
      assert.ok(task && task.tdur !== undefined, 'no animation frame task with its processor time around the change');
      t.diagnostic(`the change's task: ${(task.tdur / 1000).toFixed(1)} ms of processor time, ` +
                   `${(task.dur / 1000).toFixed(1)} ms of wall time; the pass itself ${change.workMs.toFixed(1)} ms`);
      assert.ok(task.tdur / 1000 < BLOCK_MS_AT_MOST, `the change took ${task.tdur / 1000} ms`);
    });
  } finally {
    await chromium.stop();
  }
});

test('a hidden page keeps the music going without a gap, draws nothing, and on its return draws the music\'s ' +
     'position at once with nothing piled up', {timeout: 300000}, async (t) => {
  const chromium = await startBrowser({throttleHidden: true});
  try {
    const page = await openPage(chromium.browser, server.url);
    await play(page, LOAD_MS);
    await recordAudioTimestamps(page);
    await waitForMusic(page, 2, 60000);

    const other = await chromium.browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 10000});
    const hidden = await page.evaluate(() => ({passes: window.vornakPage.passes.length, at: performance.now()}));
    let leastQueued = Infinity;
    for (const end = Date.now() + HIDDEN_MS; Date.now() < end; await sleep(250)) {
      const queued = await page.evaluate(() => {
        const output = window.vornakPage.module.webAudioOutput;
        return output.end - output.context.currentTime;
      });
      leastQueued = Math.min(leastQueued, queued);
    }
    const whileHidden = await page.evaluate(() => ({
      passes: window.vornakPage.passes.length,
      segments: window.vornakPage.module.webAudioOutput.segments.length,
    }));
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible', {timeout: 10000});
    const shown = await page.evaluate(() => performance.now());
    await sleep(1000);
    const {passes, stamps, segments} = await pageRecords(page);
    const after = passes.filter((p) => p.startMs >= shown);
    assert.ok(after.length > 0, 'nothing drawn after the page came back');
    const first = after[0];
    const firstOff = speakerOffset({stamps, segments}, first);
    const firstSecond = after.filter((p) => p.startMs <= after[0].startMs + 1000);
    const secondOff = median(firstSecond.map((p) => speakerOffset({stamps, segments}, p)));
    t.diagnostic(`least queued while hidden ${leastQueued.toFixed(2)} s; first frame back at ${first.music.toFixed(3)} s ` +
                 `(${(firstOff * 1000).toFixed(1)} ms from the sound; the first second's median ` +
                 `${(secondOff * 1000).toFixed(1)} ms); ${firstSecond.length} frames in the first second back`);
    assert.equal(whileHidden.passes, hidden.passes, 'frames were drawn while hidden');
    assert.equal(whileHidden.segments, 1, 'the sound had a gap while hidden');
    assert.ok(leastQueued > 0, 'the sound queue ran dry while hidden');
    assert.ok(Math.abs(firstOff) <= FIRST_BACK_OFF_AT_MOST, `the first frame back is ${firstOff * 1000} ms off`);
    assert.ok(Math.abs(secondOff) <= MEDIAN_OFF_AT_MOST, `the first second back is ${secondOff * 1000} ms off`);
    assert.ok(first.music >= 2 + HIDDEN_MS / 1000, `the music time did not go on while hidden: ${first.music}`);
    assert.ok(firstSecond.length <= FRAMES_IN_A_SECOND_AT_MOST, `${firstSecond.length} frames in the first second back`);
    await waitForState(page, 'playing', 1000);
  } finally {
    await chromium.stop();
  }
});
