// The count tiles: a tile face (value, state, badge, bar against the limit) as markup, and the
// redraw that updates tiles in place so that the same counts drawn again do not flicker.
import { html } from './html.js';
import { icon } from './icons.js';
import { groupNumber, limitOf, tileLimitText } from './limits.js';
import { prefersReducedMotion } from './motion.js';
import { elementOf } from './results-blocks.js';
import { spinner } from './spinner.js';

const DEFAULT_PENDING = 'Still reading the authors from the title page; the number appears when that is done.';
const VALUE_FADE_MS = 320;

// The bar's parts as fractions: the filled part up to the limit, the part over it.
export function barOf(value, limit) {
  const v = Number(value) || 0;
  const m = Math.max(v, limit) || 1;
  return { fill: Math.min(v, limit) / m, over: v > limit ? (v - limit) / m : 0 };
}

// The tile's state as shown: none while pending, "unavailable" for a value that could not be had,
// else the counts' state for the key. It shows unless verified or a tentative tile's needs_review.
export function stateOf(face, tiles) {
  if (face.pending) return null;
  const state = face.missing ? { state: 'unavailable', reason: face.missing.reason ?? null, note: face.missing.note ?? null }
    : tiles?.[face.key] ?? null;
  if (!state?.state || state.state === 'verified') return null;
  if (state.state === 'needs_review' && face.tentative) return null;
  return state;
}

export function badgeOf(face, state, running) {
  if (face.pending) return { spin: true, text: 'reading…', title: face.pendingTitle || DEFAULT_PENDING };
  if (running) return { spin: true, text: running.text, title: running.title };
  if (!state || face.issues > 0) return null;
  const title = state.note ?? '';
  if (state.state === 'unavailable') {
    return { text: /\.not-(read|analyzed)$/.test(state.reason ?? '') ? 'not read' : 'not found', title };
  }
  return state.state === 'needs_review' ? { text: 'check', title } : null;
}

// Everything a tile draws, worked out from its face.
export function tileModel(face, { tiles, running = null }) {
  const limit = limitOf(face.key);
  const value = typeof face.value === 'number' ? face.value : null;
  const state = stateOf(face, tiles);
  const over = limit !== null && !face.meter && (value ?? 0) > limit;
  const limitText = limit !== null && value !== null ? tileLimitText(face.key, value) : '';
  const issues = Number(face.issues) || 0;
  const tip = [face.label, limitText || (value !== null ? groupNumber(value) : ''), issues > 0 ? `${issues} issue${issues > 1 ? 's' : ''}` : '',
    face.note, face.meter?.text].filter(Boolean).join(' · ') + (state?.note ? ` · ${state.note}` : '');
  let bar = null;
  if (face.meter) bar = { ok: face.meter.ok / 100, mid: face.meter.mid / 100, bad: face.meter.bad / 100 };
  else if (limit !== null) {
    const b = barOf(value, limit);
    bar = { ok: b.fill, mid: 0, bad: b.over };
  }
  const classes = ['count-tile', 'clickable'];
  if (over) classes.push('over');
  if (face.tentative && issues === 0) classes.push('tentative');
  if (face.pending) classes.push('pending');
  if (state) classes.push(state.state === 'unavailable' ? 'unavailable' : 'needs-review');
  let shown = '';
  if (state?.state === 'unavailable') shown = '—';
  else if (value !== null) shown = `${groupNumber(value)}${face.unit ? ` ${face.unit}` : ''}`;
  return {
    key: face.key, label: face.label, value, shown, classes, reason: state ? state.reason ?? '' : null, issues,
    note: face.note || face.meter?.text || '', badge: badgeOf(face, state, running), tip, bar, limitText,
  };
}

const pct = (f) => `${(Math.max(0, Math.min(1, f)) * 100).toFixed(2)}%`;

function tileMarkup(model, from) {
  const b = model.bar;
  return html`<div class="${model.classes.join(' ')}" data-key="${model.key}" data-value="${String(model.value)}" role="button" tabindex="0" data-tip="${model.tip}"
${model.issues > 0 ? html`data-issues="${model.issues}"` : ''} ${model.reason !== null ? html`data-reason="${model.reason}"` : ''}>
<div class="count-label">${model.label}${icon('chevron-right', 'count-chev')}</div>
<div class="count-value">${model.shown}</div>
<div class="count-note">${model.note}</div>
<div class="count-badge"${model.badge ? html` data-tip="${model.badge.title}"` : html` hidden`}>${model.badge?.spin ? spinner('count-spin') : ''}${model.badge?.text ?? ''}</div>
${b ? html`<div class="count-bar"><span class="count-fill" style="width: ${pct(from?.ok ?? b.ok)}" data-w="${pct(b.ok)}"></span><span class="count-mid" style="width: ${pct(from?.mid ?? b.mid)}" data-w="${pct(b.mid)}"></span><span class="count-over" style="width: ${pct(from?.bad ?? b.bad)}" data-w="${pct(b.bad)}"></span></div>` : ''}</div>`;
}

function growBars(tile) {
  const parts = [...tile.querySelectorAll('.count-bar > span')];
  if (parts.length === 0) return;
  void tile.offsetWidth; // the start widths take effect before the end widths are set
  for (const part of parts) part.style.width = part.dataset.w;
}

function fadeValue(tile) {
  if (prefersReducedMotion()) return;
  tile.querySelector('.count-value')?.animate?.([{ opacity: 0 }, { opacity: 1 }], { duration: VALUE_FADE_MS, easing: 'ease-out' });
}

function syncAttributes(from, to) {
  for (const { name } of [...to.attributes]) if (!from.hasAttribute(name)) to.removeAttribute(name);
  for (const { name, value } of [...from.attributes]) if (to.getAttribute(name) !== value) to.setAttribute(name, value);
}

// Draws the models into the container: in place when the same keys come in the same order, else
// afresh. A tile whose value changed (or every tile of a newly shown manuscript) grows its bar
// from the old width, or from nothing, and fades its value in.
export function drawTiles(container, models, { fresh }) {
  const old = [...container.querySelectorAll(':scope > .count-tile')];
  const sameKeys = !fresh && old.length === models.length && old.every((el, i) => el.dataset.key === models[i].key);
  const zero = { ok: 0, mid: 0, bad: 0 };
  if (!sameKeys) {
    container.replaceChildren(...models.map((m) => elementOf(tileMarkup(m, fresh ? zero : null))));
    if (fresh) {
      for (const tile of container.children) {
        growBars(tile);
        fadeValue(tile);
      }
    }
    return [...container.children];
  }
  models.forEach((m, i) => {
    const el = old[i];
    const changed = el.dataset.value !== String(m.value);
    const widths = [...el.querySelectorAll('.count-bar > span')].map((s) => s.style.width);
    const next = elementOf(tileMarkup(m, null));
    syncAttributes(next, el);
    const newChildren = [...next.children];
    const oldChildren = [...el.children];
    newChildren.forEach((child, j) => {
      const mine = oldChildren[j];
      if (!mine) el.append(child);
      else if (child.classList.contains('count-bar') && mine.classList.contains('count-bar')) {
        [...child.children].forEach((part, k) => {
          const own = mine.children[k];
          own.dataset.w = part.dataset.w;
          own.style.width = widths[k] ?? own.style.width;
        });
        growBars(mine);
      } else if (!mine.isEqualNode(child)) mine.replaceWith(child);
    });
    for (const extra of oldChildren.slice(newChildren.length)) extra.remove();
    if (changed) fadeValue(el);
  });
  return old;
}
