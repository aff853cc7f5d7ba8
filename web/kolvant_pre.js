// Runs before the game's runtime on any page that loads it: the player's data on IndexedDB,
// kept in step with every write, audio that starts on the first tap, and a report of the
// first frame drawn.
(function () {
  var dataDir = '/kolvant/data';
  // The page's address may ask for the bot (a demo, the browser test) and for the back end of
  // the server that served the page; nothing else in it reaches the game's command line.
  function fromAddress() {
    var args = ['--data-dir', dataDir, '--config-dir', '/kolvant/config'];
    var query = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
    if (query.has('autoplay')) args.push('--autoplay');
    var mode = query.get('mode');
    if (mode === 'normal' || mode === 'color') args.push('--mode', mode);
    if (query.has('online')) args.push('--server', location.origin);
    return args;
  }
  Module['arguments'] = Module['arguments'] || fromAddress();

  // Browsers start audio suspended and resume it only in a user gesture; a touch's start is
  // none, its end is.
  var contexts = [];
  var Base = typeof window !== 'undefined' && (window.AudioContext || window.webkitAudioContext);
  if (Base) {
    var Tracked = function (options) {
      var c = new Base(options);
      contexts.push(c);
      return c;
    };
    Tracked.prototype = Base.prototype;
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  function unlockAudio() {
    contexts.forEach(function (c) {
      if (c.state === 'suspended') c.resume();
    });
  }
  ['touchend', 'pointerup', 'mouseup', 'keydown', 'click'].forEach(function (type) {
    document.addEventListener(type, unlockAudio, { capture: true, passive: true });
  });
  // A hidden page runs no frames, so the game cannot silence itself: the page does, and gives
  // the sound back with the page.
  var silenced = [];
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') {
      silenced = contexts.filter(function (c) { return c.state === 'running'; });
      silenced.forEach(function (c) { c.suspend(); });
    } else {
      silenced.forEach(function (c) { c.resume(); });
      silenced = [];
    }
  });
  Module['kolvantAudioStates'] = function () {
    return contexts.map(function (c) { return c.state; });
  };

  // Writes into the data folder mark it; after the frame that wrote, it is copied out.
  var dirty = false, syncing = false, again = false;
  function under(path) {
    return typeof path === 'string' && (path === dataDir || path.indexOf(dataDir + '/') === 0);
  }
  function sync() {
    if (syncing) {
      again = true;
      return;
    }
    dirty = false;
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('Saving to IndexedDB failed', err);
      Module['kolvantSyncs'] = (Module['kolvantSyncs'] || 0) + 1;
      if (again || dirty) {
        again = false;
        sync();
      }
    });
  }
  function watch(name, pathOf) {
    var original = FS[name];
    FS[name] = function () {
      if (under(pathOf.apply(null, arguments))) dirty = true;
      return original.apply(FS, arguments);
    };
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdirTree(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency('kolvant-data');
    FS.syncfs(true, function (err) {
      if (err) console.error('Reading saves from IndexedDB failed', err);
      removeRunDependency('kolvant-data');
    });
    watch('write', function (stream) { return stream && stream.path; });
    watch('rename', function (from, to) { return under(from) ? from : to; });
    watch('unlink', function (path) { return path; });
    watch('rmdir', function (path) { return path; });
    watch('truncate', function (path) { return path; });
    watch('ftruncate', function (fd) {
      var s = FS.getStream(fd);
      return s && s.path;
    });
  });

  // True once everything written so far is on IndexedDB.
  Module['kolvantSaved'] = function () {
    return !dirty && !syncing;
  };

  var frames = 0;
  Module['postMainLoop'] = function () {
    if (++frames === 1) {
      Module['kolvantFirstFrameMs'] = performance.now();
      if (Module['onKolvantFirstFrame']) Module['onKolvantFirstFrame']();
    }
    Module['kolvantFrames'] = frames;
    if (dirty) sync();
  };
  // A hidden or closed page may never run another frame: what was written goes out now.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && dirty) sync();
  });
  window.addEventListener('pagehide', function () {
    if (dirty) sync();
  });
})();
