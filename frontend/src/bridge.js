// The page's bridge to the shell, injected by the window before the page's own scripts:
// commands go out through the "ipc" message handler, events and channel messages come
// back through vtBridge._emit and _deliver. Byte arrays (Uint8Array, ArrayBuffer) are
// POSTed to the app scheme and replaced by their one-time handles: postMessage would
// carry them as slow plain objects.
//
// The shell puts a secret of this run in place of the token below, in the top frame
// only, and refuses every message without it: a frame inside the page cannot command.
(() => {
  'use strict';
  if (window.vtBridge) return;
  const token = '__VT_BRIDGE_TOKEN__';
  const ipc = window.webkit.messageHandlers.ipc;
  const placement = window.webkit.messageHandlers.vtwindow;
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;

  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage || null;
      channels.set(this.id, this);
    }
    close() { channels.delete(this.id); }
    toJSON() { return { __vtChannel: this.id }; }
  }

  const isBytes = (v) => v instanceof Uint8Array || v instanceof ArrayBuffer;

  const kPart = 4 << 20;
  const kParallel = 8;

  async function uploadPart(part) {
    const r = await fetch('app://localhost/upload?size=' + part.length, { method: 'POST', body: part });
    if (!r.ok) throw new Error('the bytes could not be handed over (' + r.status + ')');
    return (await r.json()).handle;
  }

  // Large arrays go up in parts, several at a time, and come back as their handles in order.
  async function upload(value) {
    const bytes = value instanceof Uint8Array ? value : new Uint8Array(value);
    const parts = [];
    for (let at = 0; at < bytes.length || parts.length === 0; at += kPart) parts.push(bytes.subarray(at, at + kPart));
    const handles = new Array(parts.length);
    let next = 0;
    const worker = async () => {
      while (next < parts.length) {
        const i = next++;
        handles[i] = await uploadPart(parts[i]);
      }
    };
    await Promise.all(Array.from({ length: Math.min(kParallel, parts.length) }, worker));
    return { __vtUpload: handles };
  }

  async function invoke(cmd, args = {}) {
    const prepared = {};
    const opened = [];
    for (const [key, value] of Object.entries(args || {})) {
      prepared[key] = isBytes(value) ? await upload(value) : value;
      if (value instanceof Channel) opened.push(value);
    }
    try {
      return await ipc.postMessage(JSON.stringify({ cmd, args: prepared, token }));
    } finally {
      for (const c of opened) c.close();
    }
  }

  function listen(event, fn) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return () => unlisten(event, fn);
  }

  function unlisten(event, fn) {
    const set = listeners.get(event);
    if (set) set.delete(fn);
  }

  function report(e) { console.error(e); }

  function emit(event, payload) {
    for (const fn of [...(listeners.get(event) || [])]) {
      try { fn({ event, payload }); } catch (e) { report(e); }
    }
  }

  function deliver(id, message) {
    const c = channels.get(id);
    if (c && c.onmessage) { try { c.onmessage(message); } catch (e) { report(e); } }
  }

  // The main window's size and position in logical pixels; refused for values that are not numbers.
  const place = (op, a, b) => placement.postMessage(JSON.stringify({ op, a, b, token }));
  const setWindowSize = (width, height) => place('size', width, height);
  const setWindowPosition = (x, y) => place('position', x, y);

  Object.defineProperty(window, 'vtBridge', {
    value: Object.freeze({
      invoke, listen, unlisten, Channel, setWindowSize, setWindowPosition, _emit: emit, _deliver: deliver,
    }),
    writable: false, configurable: false, enumerable: false,
  });
})();
