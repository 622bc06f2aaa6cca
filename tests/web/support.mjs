// What the page's tests share beyond harness/chromium.mjs: where the page and
// the capture tool are, the capture tool's frames and the canvas's pixels to
// compare them with.
//   VORNAK_WEB_SITE   the folder `make web` wrote (default build-web)
//   VORNAK_CAPTURE    the Linux capture tool (default build/vornak-capture)
//   VORNAK_TEST_OUT   where the tests leave what they made: the capture tool's
//                     frames, the page's screenshot (default: a folder in /tmp)
import {execFile} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {ROOT, startServer as startServerOf} from '../../harness/chromium.mjs';

export {animationFrameAt, openPage, play, pressKey, sleep, startBrowser, waitForMusic, waitForState}
  from '../../harness/chromium.mjs';
export const SITE = process.env.VORNAK_WEB_SITE || path.join(ROOT, 'build-web');
export const CAPTURE = process.env.VORNAK_CAPTURE || path.join(ROOT, 'build', 'vornak-capture');
export const TEST_OUT = process.env.VORNAK_TEST_OUT || path.join(os.tmpdir(), 'vornak-web-test');
fs.mkdirSync(TEST_OUT, {recursive: true});

export const WIDTH = 800;    // pixels: the show's picture
export const HEIGHT = 600;
export const FRAME_SECONDS = 1 / 60;

export const startServer = () => startServerOf(SITE);

// The canvas's pixels as RGB bytes, row after row (read back by the test;
// the page itself never reads its canvas); or those of an ImageData the test
// kept in window[kept].
export async function canvasRgb(page, kept = null) {
  const base64 = await page.evaluate((kept) => {
    const canvas = document.getElementById('picture');
    const data = kept ? window[kept].data : canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(data.length / 4 * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
      rgb[j] = data[i];
      rgb[j + 1] = data[i + 1];
      rgb[j + 2] = data[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 32768) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
    return btoa(text);
  }, kept);
  return Buffer.from(base64, 'base64');
}

// An 8-bit RGB PNG without interlacing (what the capture tool writes): its
// size and pixels, row after row.
export function readPng(file) {
  const bytes = fs.readFileSync(file);
  let offset = 8;
  let width = 0, height = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(file + ': not 8-bit RGB without interlacing');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  return {width, height, rgb};
}

// `vornak-capture --at SECONDS` into `file`.
export function captureStill(seconds, file) {
  return new Promise((resolve, reject) => {
    execFile(CAPTURE, ['--at', String(seconds), '--out', file, '--quiet'], (error, stdout, stderr) => {
      if (error) reject(new Error(`vornak-capture --at ${seconds}: ${error.message} ${stderr}`));
      else resolve(file);
    });
  });
}

// How many pixels of two RGB pictures differ.
export function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) count++;
  }
  return count;
}

