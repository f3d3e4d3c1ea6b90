// The page column: page images streamed in page order as the back end renders them, each with a
// transparent text layer for find and highlights, sharper images as the column widens, and one
// recovery through the page's data URL when an image will not load.
import { scrollBehavior } from './motion.js';
import { pageOfUrl, sizedPageUrl } from './page-url.js';

const EAGER_PAGES = 2;
const LAZY_MARGIN = '1800px 0px';
const REFINE_MS = 250;
const SCROLL_GAP = 8;

const finite = (value) => typeof value === 'number' && Number.isFinite(value);
const percent = (fraction) => `${fraction * 100}%`;
const pageNumberOf = (wrap) => Number(wrap.id.slice('page-'.length));

export const pageWrap = (column, n) => column.querySelector(`#page-${Number(n)}`);

// Font sizes follow the page's height, so that selection and highlights line up at any width.
function sizeText(wrap) {
  const height = wrap.getBoundingClientRect().height;
  for (const span of wrap.querySelectorAll('.pdf-text-layer > span')) {
    span.style.fontSize = `${(height * Number(span.dataset.h)).toFixed(2)}px`;
  }
}

function textLayer(runs) {
  const layer = document.createElement('div');
  layer.className = 'pdf-text-layer';
  for (const run of runs) {
    const span = document.createElement('span');
    span.textContent = String(run?.text ?? '');
    for (const [side, key] of [['left', 'l'], ['top', 't'], ['width', 'w'], ['height', 'h']]) {
      if (finite(run?.[key])) span.style[side] = percent(run[key]);
    }
    span.dataset.h = finite(run?.h) ? run.h : 0;
    if (finite(run?.t)) span.dataset.t = run.t;
    layer.append(span);
  }
  return layer;
}

// column: the page column; progress: the "Rendering page …" line; onPageFallback(generation,
// page) → a data URL or null.
export function createPageColumn({ column, progress, onPageFallback = null }) {
  let next = 1;
  let total = 0;
  const early = new Map();
  let refineTimer = 0;
  const lazy = typeof IntersectionObserver === 'function'
    ? new IntersectionObserver(revealNear, { root: column, rootMargin: LAZY_MARGIN })
    : null;

  function revealNear(entries) {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      const img = entry.target;
      lazy.unobserve(img);
      img.src = img.dataset.src;
      delete img.dataset.src;
    }
  }

  function setProgress() {
    const line = progress?.querySelector('.page-progress-text');
    const shown = next - 1;
    const hide = !(total > 0) || shown >= total;
    if (progress) progress.hidden = hide;
    if (line && !hide) line.textContent = `Rendering page ${shown} of ${total}…`;
  }

  function hideProgress() {
    if (progress) progress.hidden = true;
  }

  function recover(img, wrap) {
    if (img.dataset.recovered === '1') return;
    img.dataset.recovered = '1';
    const where = pageOfUrl(img.dataset.base);
    if (!where || typeof onPageFallback !== 'function') return;
    Promise.resolve(onPageFallback(where.generation, where.page)).then((url) => {
      if (typeof url === 'string' && url.startsWith('data:') && wrap.isConnected) img.src = url;
    }, () => {});
  }

  function loadImage(img, wrap, n, url) {
    img.dataset.base = url;
    img.addEventListener('error', () => recover(img, wrap));
    img.addEventListener('load', () => {
      sizeText(wrap);
      refineWrap(wrap, column.getBoundingClientRect());
    }, { once: true });
    if (n <= EAGER_PAGES || !lazy) {
      img.src = url;
      return;
    }
    img.dataset.src = url;
    lazy.observe(img);
  }

  function buildPage(payload) {
    const n = payload.page;
    if (pageWrap(column, n)) return;
    const wrap = document.createElement('div');
    wrap.id = `page-${n}`;
    wrap.className = 'pdf-page-wrap';
    if (payload.width > 0 && payload.height > 0) {
      wrap.style.aspectRatio = `${payload.width} / ${payload.height}`;
      wrap.dataset.px = payload.width;
      wrap.dataset.py = payload.height;
    }
    const img = document.createElement('img');
    img.className = 'pdf-page';
    img.alt = `Page ${n}`;
    img.decoding = 'async';
    wrap.append(img);
    if (Array.isArray(payload.runs) && payload.runs.length > 0) wrap.append(textLayer(payload.runs));
    const later = [...column.querySelectorAll('.pdf-page-wrap')].find((other) => pageNumberOf(other) > n);
    column.insertBefore(wrap, later ?? null);
    if (typeof payload.url === 'string' && payload.url !== '') loadImage(img, wrap, n, payload.url);
    requestAnimationFrame(() => sizeText(wrap));
  }

  function shownPagesChanged() {
    const block = column.querySelector('.loading-block');
    if (!block) return;
    block.remove();
    column.scrollTop = 0;
  }

  function streamPage(payload) {
    const n = Number(payload?.page);
    if (!Number.isInteger(n) || n < 1) return;
    if (finite(payload.total)) total = payload.total;
    // A page behind the stream (after a flush) is put in its place at once.
    if (n < next) buildPage(payload);
    else early.set(n, payload);
    let built = 0;
    while (early.has(next)) {
      buildPage(early.get(next));
      early.delete(next);
      next += 1;
      built += 1;
    }
    if (built > 0) shownPagesChanged();
    setProgress();
  }

  function flushRemaining() {
    const waiting = [...early.keys()].sort((a, b) => a - b);
    for (const n of waiting) buildPage(early.get(n));
    if (waiting.length > 0) {
      next = waiting.at(-1) + 1;
      shownPagesChanged();
    }
    early.clear();
    hideProgress();
  }

  function resetPages() {
    next = 1;
    total = 0;
    early.clear();
    lazy?.disconnect();
    clearTimeout(refineTimer);
    hideProgress();
  }

  // A sharper rendering for a loaded page near the view, swapped in once it has loaded.
  function refineWrap(wrap, view) {
    const img = wrap.querySelector('img.pdf-page');
    if (!img?.complete || !(img.naturalWidth > 0) || !img.dataset.base || img.dataset.recovered === '1') return;
    const box = wrap.getBoundingClientRect();
    if (box.bottom < view.top - view.height || box.top > view.bottom + view.height) return;
    const url = sizedPageUrl(img.dataset.base, box.width * (window.devicePixelRatio || 1), Number(wrap.dataset.px));
    if (url === (img.dataset.cur || img.dataset.base)) return;
    img.dataset.cur = url;
    const preload = new Image();
    preload.onload = () => {
      if (img.dataset.cur === url) img.src = url;
    };
    preload.src = url;
  }

  function refineAll() {
    const view = column.getBoundingClientRect();
    for (const wrap of column.querySelectorAll('.pdf-page-wrap')) refineWrap(wrap, view);
  }

  function scheduleRefine() {
    clearTimeout(refineTimer);
    refineTimer = setTimeout(refineAll, REFINE_MS);
  }

  function scrollToWrap(element) {
    if (!element) return;
    const top = column.scrollTop + element.getBoundingClientRect().top - column.getBoundingClientRect().top - SCROLL_GAP;
    column.scrollTo({ top: Math.max(0, top), behavior: scrollBehavior() });
  }

  column.addEventListener('scroll', scheduleRefine, { passive: true });
  new ResizeObserver(() => {
    for (const wrap of column.querySelectorAll('.pdf-page-wrap')) sizeText(wrap);
    scheduleRefine();
  }).observe(column);

  return {
    streamPage,
    flushRemaining,
    resetPages,
    scrollToPage: (n) => scrollToWrap(pageWrap(column, n)),
    scrollToWrap,
    hideProgress,
  };
}
