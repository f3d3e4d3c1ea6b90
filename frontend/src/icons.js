// Inline SVG icons from a table built into the bundle: no image files, no requests.
import { ICON_PATHS } from '../gen/icon-paths.js';
import { SafeHtml, escapeHtml } from './html.js';

export function icon(name, extraClass) {
  if (!Object.hasOwn(ICON_PATHS, name)) throw new Error(`unknown icon: ${name}`);
  const cls = extraClass ? `bi bi-${name} ${escapeHtml(extraClass)}` : `bi bi-${name}`;
  return new SafeHtml(
    `<svg class="${cls}" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">${ICON_PATHS[name]}</svg>`,
  );
}

export function hydrateIcons(root = document) {
  for (const placeholder of root.querySelectorAll('i[data-icon]')) {
    placeholder.outerHTML = icon(placeholder.dataset.icon).value;
  }
}
