#!/usr/bin/python3
"""Writes small PNGs of every colour type and depth SDL_image 1.2 treats
differently (grey 1/8/16 bit, grey with alpha, RGB 8/16 with and without a
tRNS colour, palettes with none, one fully transparent or partly transparent
entries, RGBA 8/16, interlaced) and two BMPs, into the folder given."""
import os
import struct
import sys
import zlib

W, H = 7, 5


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)


def png(path, depth, colour, rows, extra=b'', interlace=0):
    head = struct.pack('>IIBBBBB', W, H, depth, colour, 0, 0, interlace)
    if interlace:
        # Adam7 passes of a 7 x 5 image, each row filtered with type 0.
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b''
        for x0, y0, dx, dy in passes:
            for y in range(y0, H, dy):
                xs = list(range(x0, W, dx))
                if xs:
                    raw += b'\0' + b''.join(rows[y][x] for x in xs)
    else:
        raw = b''.join(b'\0' + b''.join(row) for row in rows)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + extra + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


def pack_bits(values, depth):
    out, acc, n = [], 0, 0
    for v in values:
        acc = (acc << depth) | v
        n += depth
        if n == 8:
            out.append(bytes([acc]))
            acc, n = 0, 0
    if n:
        out.append(bytes([acc << (8 - n)]))
    return [b''.join(out)]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    v = lambda x, y, k=0: (x * 37 + y * 53 + k * 91) % 256
    png(p('grey1.png'), 1, 0, [pack_bits([(x + y) % 2 for x in range(W)], 1) for y in range(H)])
    png(p('grey8.png'), 8, 0, [[bytes([v(x, y)]) for x in range(W)] for y in range(H)])
    png(p('grey16.png'), 16, 0, [[struct.pack('>H', v(x, y) * 257 + x) for x in range(W)] for y in range(H)])
    png(p('greyalpha.png'), 8, 4, [[bytes([v(x, y), v(x, y, 1)]) for x in range(W)] for y in range(H)])
    png(p('rgb8.png'), 8, 2, [[bytes([v(x, y), v(x, y, 1), v(x, y, 2)]) for x in range(W)] for y in range(H)])
    png(p('rgb16.png'), 16, 2, [[struct.pack('>HHH', v(x, y) * 256 + 7, v(x, y, 1) * 256, v(x, y, 2) * 256 + 255)
                                 for x in range(W)] for y in range(H)])
    png(p('rgb8trns.png'), 8, 2, [[bytes([v(x, y), v(x, y, 1), v(x, y, 2)]) for x in range(W)] for y in range(H)],
        chunk(b'tRNS', struct.pack('>HHH', v(1, 1), v(1, 1, 1), v(1, 1, 2))))
    palette = chunk(b'PLTE', b''.join(bytes([i * 30, 255 - i * 20, i * 7]) for i in range(8)))
    indices = [[bytes([(x + 2 * y) % 8]) for x in range(W)] for y in range(H)]
    png(p('palette.png'), 8, 3, indices, palette)
    png(p('palettekey.png'), 8, 3, indices, palette + chunk(b'tRNS', bytes([255, 255, 0, 255])))
    png(p('palettealpha.png'), 8, 3, indices, palette + chunk(b'tRNS', bytes([255, 128, 0])))
    png(p('palette4.png'), 4, 3, [pack_bits([(x + y) % 8 for x in range(W)], 4) for y in range(H)], palette)
    png(p('rgba8.png'), 8, 6, [[bytes([v(x, y), v(x, y, 1), v(x, y, 2), v(x, y, 3)]) for x in range(W)] for y in range(H)])
    png(p('rgba8opaque.png'), 8, 6, [[bytes([v(x, y), v(x, y, 1), v(x, y, 2), 255]) for x in range(W)] for y in range(H)])
    png(p('rgba16.png'), 16, 6, [[struct.pack('>HHHH', v(x, y) * 256 + 1, v(x, y, 1) * 256, v(x, y, 2) * 256,
                                               v(x, y, 3) * 257) for x in range(W)] for y in range(H)])
    png(p('rgba8interlaced.png'), 8, 6, [[bytes([v(x, y), v(x, y, 1), v(x, y, 2), v(x, y, 3)]) for x in range(W)]
                                         for y in range(H)], interlace=1)
    # 24-bit and 8-bit BMPs, bottom-up, rows padded to 4 bytes.
    def bmp(name, bits, pixel_rows, colours=b''):
        stride = (W * bits // 8 + 3) & ~3
        body = b''.join(row.ljust(stride, b'\0') for row in reversed(pixel_rows))
        offset = 14 + 40 + len(colours)
        head = b'BM' + struct.pack('<IHHI', offset + len(body), 0, 0, offset)
        info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, bits, 0, len(body), 2835, 2835, len(colours) // 4, 0)
        open(p(name), 'wb').write(head + info + colours + body)
    bmp('rgb24.bmp', 24, [b''.join(bytes([v(x, y, 2), 255 if x == 3 else v(x, y, 1), v(x, y)]) for x in range(W))
                          for y in range(H)])
    bmp('index8.bmp', 8, [bytes((x + y) % 4 for x in range(W)) for y in range(H)],
        b''.join(bytes([i * 60, 255 if i == 1 else 0, 200 - i * 40, 0]) for i in range(4)))


main(sys.argv[1])
