// The page around the show: downloads the module with a progress bar, starts
// the show on the viewer's click or tap (browsers play sound only after a
// gesture), offers controls over the picture for a touch screen (next scene,
// stop, full screen), goes full screen on request, and shows the end card when
// the show ends.
// With ?at=SECONDS it draws instead the one frame a viewer sees at that music
// time, every earlier frame run first, as `vornak-capture --at SECONDS` does.
// What the page knows is in window.vornakPage, for its tests and benchmarks.
'use strict';

(function () {
  const TRACK_RATE = 44100;   // Hz: the show's sound, so that the browser need not resample it
  const STILL_STEPS = 240;    // frames of the ?at= run per task, so that the page stays responsive
  const CONTROLS_SHOWN_MS = 3000;   // the controls stay this long after the last touch of them
  // A music time as ?at= takes it: a decimal number, an exponent allowed.
  const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

  const body = document.body;
  const element = (id) => document.getElementById(id);
  const stage = element('stage');
  const picture = element('picture');
  const controls = element('controls');

  const page = {
    state: 'loading',   // loading, ready, starting, playing, ended, still, problem
    module: null,
    audioContext: null,
    firstFrameMs: null, // performance.now() when the first picture was shown
    // One entry per pass of the live show: when it started and how long its
    // work took (update, draw, the picture put on the canvas), ms; the scene
    // and music time it drew, and when it read that time.
    passes: [],
    stillFrame: null,   // the frame ?at= shows
    stillAt: null,      // (seconds) => Promise of the frame, for later times of ?at= mode
  };
  window.vornakPage = page;

  function show(id, shown) {
    element(id).hidden = !shown;
  }

  function problem(text) {
    page.state = 'problem';
    element('problem-text').textContent = text;
    for (const id of ['start', 'end', 'stage']) show(id, false);
    show('problem', true);
  }

  const atText = new URLSearchParams(location.search).get('at');
  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  // A function that returns an i8x16.popcnt of a splat: valid only where
  // WebAssembly has SIMD, which the show's picture conversion uses.
  const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
                                     0, 65, 0, 253, 15, 253, 98, 11]);
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    problem('This browser cannot run WebAssembly, which the show is made of. ' +
            'A recent Firefox, Chrome, Edge or Safari can.');
    return;
  }
  if (!WebAssembly.validate(SIMD_PROBE)) {
    problem('This browser runs WebAssembly without SIMD, which the show needs. ' +
            'Firefox and Chrome since 2021 and Safari since 2023 have it.');
    return;
  }
  if (atText === null && !AudioContextType) {
    problem('This browser has no Web Audio. The show is drawn in time with its music ' +
            'and cannot play without it; a recent Firefox, Chrome, Edge or Safari has it.');
    return;
  }

  // Loading.
  function setProgress(fraction, text) {
    element('progress').style.width = (Math.min(1, fraction) * 100).toFixed(1) + '%';
    if (text) element('progress-text').textContent = text;
  }

  async function fetchWithProgress(url, expectedBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    if (!response.body || !(expectedBytes > 0)) return new Uint8Array(await response.arrayBuffer());
    // The sizes the server gives are of the compressed transfer; the page
    // knows the module's own size.
    const reader = response.body.getReader();
    let bytes = new Uint8Array(expectedBytes);
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (received + value.length > bytes.length) {
        const larger = new Uint8Array(Math.max(bytes.length * 2, received + value.length));
        larger.set(bytes.subarray(0, received));
        bytes = larger;
      }
      bytes.set(value, received);
      received += value.length;
      setProgress(received / expectedBytes,
                  'Loading the show… ' + (received / 1048576).toFixed(1) + ' of ' +
                  (expectedBytes / 1048576).toFixed(1) + ' MB');
    }
    return bytes.subarray(0, received);
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + url));
      document.head.appendChild(script);
    });
  }

  let passStart = 0;
  function recordPass() {
    const module = page.module;
    page.passes.push({
      startMs: passStart,
      workMs: performance.now() - passStart,
      scene: module._vornak_scene(),
      music: module._vornak_music_time(),
      readMs: module._vornak_pass_ms(),
    });
  }

  function presented() {
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  }

  async function loadModule() {
    const [wasm] = await Promise.all([
      fetchWithProgress(body.dataset.wasm, Number(body.dataset.wasmBytes)),
      loadScript(body.dataset.module),
    ]);
    setProgress(1, 'Starting…');
    return createVornak({
      wasmBinary: wasm,
      canvas: picture,
      onPresent: presented,
      onDisplayHidden: ended,
      preMainLoop: () => { passStart = performance.now(); },
      postMainLoop: recordPass,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    });
  }

  // Calls into the show. exit() in the module ends the call in progress with
  // its status: 0 is a normal end (the end card is up by then).
  function callShow(call) {
    try {
      call();
    } catch (e) {
      if (e === 'unwind') return;
      if (e && e.name === 'ExitStatus') {
        if (e.status !== 0) problem('The show could not start: the console says why.');
        return;
      }
      throw e;
    }
  }

  // Playing.
  function audioContext() {
    if (!page.audioContext) {
      try {
        page.audioContext = new AudioContextType({sampleRate: TRACK_RATE});
      } catch (e) {
        page.audioContext = new AudioContextType();
      }
    }
    if (page.audioContext.state === 'suspended') page.audioContext.resume();
    return page.audioContext;
  }

  function play() {
    const context = audioContext();   // in the click: the browser lets it sound
    page.state = 'starting';
    element('play').disabled = true;
    element('play').textContent = 'Starting…';
    ready.then((module) => {
      module.audioContext = context;
      page.passes = [];
      for (const id of ['start', 'end']) show(id, false);
      show('stage', true);
      page.state = 'playing';
      showControls(true);   // for a moment, so that a viewer sees they are there
      callShow(() => module._vornak_play());
    });
  }

  function ended() {
    page.state = 'ended';
    showControls(false);
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    show('stage', false);
    show('end', true);
    element('again').focus();
  }

  // The controls over the picture. A tap or a click on the picture shows
  // them, as does the mouse moving over it; they fade CONTROLS_SHOWN_MS after
  // the last touch of them, and go with the show.
  let controlsTimer = null;
  function showControls(shown) {
    clearTimeout(controlsTimer);
    controls.classList.toggle('shown', shown);
    if (shown) controlsTimer = setTimeout(() => showControls(false), CONTROLS_SHOWN_MS);
  }

  stage.addEventListener('pointerup', (event) => {
    if (page.state === 'playing' && !controls.contains(event.target)) showControls(true);
  });
  stage.addEventListener('pointermove', (event) => {
    if (page.state === 'playing' && event.pointerType === 'mouse') showControls(true);
  });

  // Each control does its part and keeps the controls up; the keyboard stays
  // the show's (a focused button would take Space and Return).
  function onControl(id, action) {
    element(id).addEventListener('click', (event) => {
      event.currentTarget.blur();
      if (page.state !== 'playing') return;
      action();
      if (page.state === 'playing') showControls(true);
    });
  }
  onControl('skip', () => page.module._vornak_skip_scene());
  onControl('stop', () => page.module._vornak_stop());
  onControl('fullscreen', () => toggleFullscreen());

  // Full screen: the button, F, a double-click on the picture. In full
  // screen the browser takes Escape to leave it; where it lets the page keep
  // the key (keyboard lock), Escape ends the show as on the desktop. Where
  // the browser cannot show a page full screen (Safari on an iPhone), the
  // controls say so in place of the button.
  const canFullscreen = typeof stage.requestFullscreen === 'function' && document.fullscreenEnabled !== false;
  show('fullscreen', canFullscreen);
  show('no-fullscreen', !canFullscreen);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!canFullscreen) return;
    stage.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  }

  document.addEventListener('fullscreenchange', () => {
    element('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });
  stage.addEventListener('dblclick', (event) => {
    if (!controls.contains(event.target)) toggleFullscreen();
  });
  window.addEventListener('keydown', (event) => {
    if ((event.key === 'f' || event.key === 'F') && !event.repeat && !event.ctrlKey && !event.altKey &&
        !event.metaKey && page.state === 'playing') toggleFullscreen();
  });
  element('play').addEventListener('click', play);
  element('again').addEventListener('click', play);

  // ?at=SECONDS: one frame of the show offline. `written` is the time as the
  // address gives it.
  function stillAt(seconds, written = String(seconds)) {
    const module = page.module;
    const frame = module._vornak_still_frame(seconds);
    if (frame < 0) {
      return Promise.reject(new Error('?at=' + written + ' is outside the show (from 0 up to ' +
                                      module._vornak_show_seconds() + ' s)'));
    }
    return new Promise((resolve, reject) => {
      const total = Math.max(1, frame + 1);
      function run() {
        const left = module._vornak_still_run(frame, STILL_STEPS);
        if (left < 0) {
          reject(new Error('frame ' + frame + ' has been passed already: the show runs forward only'));
        } else if (left > 0) {
          setProgress((total - left) / total, 'Drawing the frame at ' + seconds + ' s…');
          setTimeout(run, 0);
        } else {
          page.stillFrame = frame;
          page.state = 'still';
          show('start', false);
          show('stage', true);
          resolve(frame);
        }
      }
      run();
    });
  }

  const ready = loadModule();
  ready.then((module) => {
    page.module = module;
    if (atText === null) {
      page.state = 'ready';
      show('loading', false);
      element('play').disabled = false;
      return;
    }
    show('play', false);
    page.stillAt = stillAt;
    const written = atText.trim();
    if (!DECIMAL.test(written)) {
      problem('?at= takes a music time in seconds, such as ?at=100.5');
      return;
    }
    // A number too large for a double reads as Infinity: past the end, as 300 is.
    stillAt(Number(written), written).catch((e) => problem(e.message));
  }).catch((e) => {
    problem('The show could not be loaded (' + e.message + '). Reloading the page may help.');
  });
})();
