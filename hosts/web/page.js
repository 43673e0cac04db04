// The page around the intro: the browser's side of the web host, appended to
// the module's generated script (so it sees the module's exports and memory).
//
// - #intro holds the raster 1:1 (640x350) with data-state and
//   data-iterations; #screen shows it at 4:3, one canvas pixel per device
//   pixel, scaled by the module as the window scales it (whole factors
//   with nearest neighbour, only the last step smoothed). Each frame only
//   the rectangles that changed are copied to the canvases.
// - One animation-frame loop hands its timestamps to the module, which
//   keeps the pace; none runs while the intro has ended, nor while its
//   picture holds (speed=0) until a key comes.
// - Keys go to the module by KeyboardEvent.code; it says which are its
//   own, and only those lose their default action.
// - Full screen: the button, a double click, or Alt+Enter.
// - Opened as a file (which cannot work), a note says how to serve it.
'use strict';

// Opened as a file, the page cannot load its WebAssembly (browsers fetch
// nothing from file:// addresses): it says how to serve it, instead of
// staying black. Should the module start all the same, the note goes.
const notServed = document.getElementById('not-served');
if (window.location.protocol === 'file:')
    notServed.hidden = false;

Module['onRuntimeInitialized'] = function () {
    notServed.hidden = true;
    const intro = document.getElementById('intro');
    const screen = document.getElementById('screen');
    const message = document.getElementById('message');
    const restartLine = document.getElementById('restart');
    const progressLine = document.getElementById('progress');
    const fullscreenButton = document.getElementById('fullscreen');
    const introContext = intro.getContext('2d');
    const screenContext = screen.getContext('2d', { alpha: false });
    const width = intro.width;
    const height = intro.height;
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();

    let rasterImage = null;
    let screenImage = null;
    let shownVersion = -1;
    let shownState = '';
    let framePending = false;
    let firstPictureMarked = false;

    function handIn(text) {
        const bytes = encoder.encode(text);
        const buffer = _web_text_buffer(bytes.length);
        HEAPU8.set(bytes, buffer);
        return bytes.length;
    }

    function readCString(pointer) {
        let end = pointer;
        while (HEAPU8[end] !== 0)
            ++end;
        return decoder.decode(HEAPU8.subarray(pointer, end));
    }

    function showMessage() {
        const text = readCString(_web_message());
        message.textContent = text;
        message.hidden = text === '';
    }

    // The picture's place in device pixels, from the module's geometry.
    function layOut() {
        const ratio = window.devicePixelRatio || 1;
        const areaWidth = Math.round(document.documentElement.clientWidth * ratio);
        const areaHeight = Math.round(document.documentElement.clientHeight * ratio);
        const at = _web_layout(areaWidth, areaHeight) >> 2;
        const [x, y, w, h] = HEAP32.subarray(at, at + 4);
        screen.width = w;
        screen.height = h;
        screen.style.left = x / ratio + 'px';
        screen.style.top = y / ratio + 'px';
        screen.style.width = w / ratio + 'px';
        screen.style.height = h / ratio + 'px';
        screenImage = null;
        shownVersion = -1;
        blank(screenContext, screen);
        update();
    }

    function blank(context, canvas) {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
    }

    // ImageData over the module's memory, made again when the memory grew
    // (which replaces its buffer) or the picture got a new size.
    function imageOver(image, pointer, w, h) {
        if (image && image.data.buffer === HEAPU8.buffer && image.width === w && image.height === h
            && image.data.byteOffset === pointer)
            return image;
        return new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, w * h * 4), w, h);
    }

    function copyRects(context, image, count, rects) {
        for (let i = 0, at = rects >> 2; i < count; ++i, at += 4)
            context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
    }

    function showPicture() {
        _web_update_picture();
        rasterImage = imageOver(rasterImage, _web_raster_pixels(), width, height);
        copyRects(introContext, rasterImage, _web_raster_rect_count(), _web_raster_rects());
        if (screen.width > 0 && screen.height > 0) {
            screenImage = imageOver(screenImage, _web_screen_pixels(), screen.width, screen.height);
            copyRects(screenContext, screenImage, _web_screen_rect_count(), _web_screen_rects());
        }
    }

    function setData(name, value) {
        if (intro.dataset[name] !== value)
            intro.dataset[name] = value;
    }

    function update() {
        const running = _web_state() === 0;
        if (running && _web_picture_ready()) {
            const version = _web_picture_version();
            if (version !== shownVersion) {
                showPicture();
                shownVersion = version;
                if (!firstPictureMarked) {
                    firstPictureMarked = true;
                    performance.mark('first-picture');
                }
            }
        }
        const state = running ? 'running' : 'ended';
        if (state !== shownState) {
            shownState = state;
            if (!running) {
                // The display is back in text mode: nothing of the intro is left.
                blank(introContext, intro);
                blank(screenContext, screen);
                _web_invalidate_picture();
                shownVersion = -1;
            }
            showMessage();
            restartLine.hidden = running;
            document.body.classList.toggle('ended', !running);
        }
        setData('state', state);
        setData('iterations', String(_web_iterations()));
        const progress = readCString(_web_progress());
        if (progressLine.textContent !== progress) {
            progressLine.textContent = progress;
            progressLine.hidden = progress === '';
        }
    }

    function tick(timestamp) {
        framePending = false;
        _web_frame(timestamp);
        update();
        // A held picture needs no frames until a key comes.
        if (_web_wants_frames())
            requestFrames();
    }

    function requestFrames() {
        if (!framePending) {
            framePending = true;
            requestAnimationFrame(tick);
        }
    }

    function start() {
        _web_start(handIn(window.location.search));
        shownState = '';
        firstPictureMarked = false;
        update();
        requestFrames();
    }

    function restartIfEnded() {
        if (_web_state() === 0) {
            shownState = '';
            update();
            requestFrames();
        }
    }

    function toggleFullscreen() {
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
        else if (document.documentElement.requestFullscreen)
            document.documentElement.requestFullscreen().catch(() => {});
    }

    window.addEventListener('keydown', (event) => {
        // The bits of PageKeyBit (web_session.h).
        const bits = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0)
            | (event.metaKey ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0)
            | (event.getModifierState('CapsLock') ? 32 : 0) | (event.repeat ? 64 : 0);
        const wasEnded = _web_state() !== 0;
        const action = _web_key_down(handIn(event.code), bits, event.timeStamp);
        if (action === 0)
            return;
        event.preventDefault();
        if (action === 2)
            toggleFullscreen();
        else if (wasEnded)
            restartIfEnded();
        else if (_web_wants_frames())
            requestFrames();
    });

    document.addEventListener('click', (event) => {
        if (event.target === fullscreenButton)
            return;
        const wasEnded = _web_state() !== 0;
        _web_click(event.timeStamp);
        if (wasEnded)
            restartIfEnded();
    });
    document.addEventListener('dblclick', (event) => {
        if (event.target !== fullscreenButton)
            toggleFullscreen();
    });
    fullscreenButton.addEventListener('click', toggleFullscreen);

    // The button and the pointer show while the pointer moves, then go.
    let idleTimer = 0;
    function pointerMoved() {
        document.body.classList.add('pointer-active');
        clearTimeout(idleTimer);
        idleTimer = setTimeout(() => document.body.classList.remove('pointer-active'), 2500);
    }
    document.addEventListener('pointermove', pointerMoved);

    window.addEventListener('resize', layOut);
    document.addEventListener('fullscreenchange', layOut);
    // A change of devicePixelRatio (zoom, another screen) fires no resize
    // everywhere; watch the current ratio and renew the watch on change.
    function watchRatio() {
        const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        query.addEventListener('change', () => {
            layOut();
            watchRatio();
        }, { once: true });
    }
    watchRatio();

    start();
    layOut();
    pointerMoved();
};
