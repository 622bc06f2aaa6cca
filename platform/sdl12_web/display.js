// The page's side of the SDL 1.2 layer (an Emscripten JavaScript library):
// the canvas a flip puts the picture on, the title, the icon, the cursor over
// the canvas, and the page's keys and visibility turned into SDL 1.2 events.
// The page gives the canvas as Module.canvas; Module.onPresent, when set, is
// told after each picture is put on it.
mergeInto(LibraryManager.library, {
  $Sdl12Web: {
    context: null,
    image: null,          // an ImageData over the module's memory, kept while the memory stays
    wholeNext: true,      // the canvas may not hold the last picture: the next is put whole
    listening: false,
    // SDL 1.2's key values for the page's named keys; letters and digits are
    // their lower-case ASCII codes.
    namedKeys: {
      'Backspace': 8, 'Tab': 9, 'Enter': 13, 'Escape': 27, ' ': 32, 'Delete': 127,
      'ArrowUp': 273, 'ArrowDown': 274, 'ArrowRight': 275, 'ArrowLeft': 276,
    },
    held: {},
    symOf: function(event) {
      var named = Sdl12Web.namedKeys[event.key];
      if (named !== undefined) return named;
      if (event.key.length !== 1) return 0;
      var code = event.key.toLowerCase().charCodeAt(0);
      return (code >= 48 && code <= 57) || (code >= 97 && code <= 122) ? code : 0;
    },
    onKey: function(event) {
      var sym = Sdl12Web.symOf(event);
      if (sym === 0 || event.ctrlKey || event.altKey || event.metaKey) return;
      // Space, Return and the arrows would scroll the page or press a button.
      event.preventDefault();
      var down = event.type === 'keydown';
      if (down) Sdl12Web.held[sym] = true; else delete Sdl12Web.held[sym];
      _sdl12_web_key(sym, down ? 1 : 0);
    },
    // A page that loses the keyboard never hears the releases: every held key
    // is released then, as SDL does when its window loses the focus.
    onBlur: function() {
      for (var sym in Sdl12Web.held) _sdl12_web_key(+sym, 0);
      Sdl12Web.held = {};
    },
    onVisibility: function() {
      _sdl12_web_visible(document.visibilityState === 'visible' ? 1 : 0);
    },
  },

  sdl12_web_listen__deps: ['$Sdl12Web'],
  sdl12_web_listen: function(on) {
    if (!!on === Sdl12Web.listening) return;
    Sdl12Web.listening = !!on;
    var change = on ? 'addEventListener' : 'removeEventListener';
    window[change]('keydown', Sdl12Web.onKey);
    window[change]('keyup', Sdl12Web.onKey);
    window[change]('blur', Sdl12Web.onBlur);
    document[change]('visibilitychange', Sdl12Web.onVisibility);
    if (!on) Sdl12Web.held = {};
  },

  // The picture at `rgba` (RGBA, width x height) onto the canvas: its rows
  // firstRow to firstRow + rows, which alone differ from the last picture put,
  // or all of it when the canvas may not hold that picture (a new or resized
  // canvas, a 2D context the browser lost and gave back).
  sdl12_web_present__deps: ['$Sdl12Web'],
  sdl12_web_present: function(rgba, width, height, firstRow, rows) {
    var canvas = Module['canvas'];
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      Sdl12Web.context = null;
    }
    if (!Sdl12Web.context) {
      Sdl12Web.context = canvas.getContext('2d', {alpha: false});
      Sdl12Web.wholeNext = true;
      if (!canvas.sdl12WebWatched) {
        canvas.sdl12WebWatched = true;
        canvas.addEventListener('contextrestored', function() { Sdl12Web.wholeNext = true; });
      }
    }
    // A view of the module's memory: the bytes go to the canvas once, here.
    var image = Sdl12Web.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba || image.width !== width ||
        image.height !== height) {
      image = Sdl12Web.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                                             width, height);
    }
    if (Sdl12Web.wholeNext) {
      Sdl12Web.context.putImageData(image, 0, 0);
      Sdl12Web.wholeNext = false;
    } else if (rows > 0) {
      Sdl12Web.context.putImageData(image, 0, 0, 0, firstRow, width, rows);
    }
    if (Module['onPresent']) Module['onPresent']();
  },

  sdl12_web_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  sdl12_web_set_icon: function(rgba, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    var link = document.querySelector('link[rel="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.appendChild(link);
    }
    link.href = canvas.toDataURL('image/png');
  },

  sdl12_web_show_cursor: function(shown) {
    var canvas = Module['canvas'];
    if (canvas) canvas.style.cursor = shown ? '' : 'none';
  },
});
