// The live page against its audio clock, for the page's live test and for
// `make bench`: every audio timestamp the page can read (the context time at
// the speaker at a moment of the page's clock), and how far each frame's music
// time is from the music the timestamps put at the speaker while the frame's
// picture is seen. The page's records are window.vornakPage.passes
// (programs/web/page/page.js) and the Web Audio output's segments
// (platform/audio/output_webaudio.cpp).
export const TRACK_RATE = 44100;   // Hz

// From here the page records every audio timestamp it can read, once per
// animation frame, into window.audioStamps; window.audioSegments keeps the
// output's segments past the show's end, when the output goes.
export async function recordAudioTimestamps(page) {
  await page.evaluate(() => {
    window.audioStamps = [];
    window.audioSegments = window.vornakPage.module.webAudioOutput.segments;
    const context = window.vornakPage.audioContext;
    (function record() {
      const stamp = context.getOutputTimestamp();
      if (stamp.performanceTime > 0) window.audioStamps.push({context: stamp.contextTime, at: stamp.performanceTime});
      requestAnimationFrame(record);
    })();
  });
}

// The frames drawn, the audio timestamps and the output's segments so far.
export async function pageRecords(page) {
  return page.evaluate(() => ({
    passes: window.vornakPage.passes,
    stamps: window.audioStamps,
    segments: window.audioSegments,
  }));
}

// The context time at the speaker at `ms` on the page's clock, from the
// audio timestamp nearest to it.
export function heardContextTime(stamps, ms) {
  let nearest = null;
  for (const stamp of stamps) {
    if (nearest === null || Math.abs(stamp.at - ms) < Math.abs(nearest.at - ms)) nearest = stamp;
  }
  return nearest && nearest.context + (ms - nearest.at) / 1000;
}

// The music time the page's output says is heard at context time `time`:
// the stretch of sound scheduled without a gap that holds it.
export function musicAt(segments, time) {
  const segment = segments.filter((s) => s.time <= time).pop();
  return segment && segment.sample / TRACK_RATE + (time - segment.time);
}

// A frame draws the music heard while its picture is seen: from the end of
// its pass, which puts the picture on the canvas, for a display period (the
// page's animation frames: 60 Hz), the music at the middle of that period
// (frame/display_timing.h). On the page's clock, ms.
export const DISPLAY_PERIOD_MS = 1000 / 60;
export function seenMs(pass) {
  return pass.startMs + pass.workMs + DISPLAY_PERIOD_MS / 2;
}

// A frame's music time less the music at the speaker while its picture is
// seen (s; positive: the picture ahead of the sound).
export function speakerOffset({stamps, segments}, pass) {
  return pass.music - musicAt(segments, heardContextTime(stamps, seenMs(pass)));
}

// The offsets of the frames whose music time lies in [from, to].
export function speakerOffsets(records, from, to) {
  return records.passes.filter((p) => p.music >= from && p.music <= to).map((p) => speakerOffset(records, p));
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The share of `offsets` within `bound` of zero, either way.
export function shareWithin(offsets, bound) {
  return offsets.filter((d) => Math.abs(d) <= bound).length / offsets.length;
}
