// Safe markup: every piece of markup a view inserts goes through these.

export class SafeHtml {
  constructor(value) {
    this.value = value;
  }

  toString() {
    return this.value;
  }
}

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}

function markupOf(value) {
  if (value === null || value === undefined || value === false) return '';
  if (value instanceof SafeHtml) return value.value;
  if (Array.isArray(value)) return value.map(markupOf).join('');
  return escapeHtml(value);
}

export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i += 1) out += markupOf(values[i]) + strings[i + 1];
  return new SafeHtml(out);
}

export function raw(text) {
  return new SafeHtml(text === null || text === undefined ? '' : String(text));
}

function requireSafe(markup, fn) {
  if (!(markup instanceof SafeHtml)) {
    throw new TypeError(`${fn} takes html\`…\` (or raw() for markup the app wrote)`);
  }
}

export function setHtml(element, markup) {
  requireSafe(markup, 'setHtml');
  element.innerHTML = markup.value;
}

export function appendHtml(element, markup, position = 'beforeend') {
  requireSafe(markup, 'appendHtml');
  element.insertAdjacentHTML(position, markup.value);
}
