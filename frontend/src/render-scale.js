// How finely the back end rasterises pages: enough for the page column at the screen's pixel
// ratio (a 612 pt page at 1.6 CSS px per pt), in steps of 0.5 from 1.5 to 3. Sharper variants
// are fetched later by the page column.

const MIN_SCALE = 1.5;
const MAX_SCALE = 3;

export function scaleForWidth(width, ratio = 1) {
  if (!(typeof width === 'number' && width > 0)) return MIN_SCALE;
  const r = typeof ratio === 'number' && ratio > 0 ? ratio : 1;
  // width × r × 1.6 / 612 in halves is width × r × 4 / 765: exact for whole pixels.
  const halves = Math.ceil((width * r * 4) / 765);
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, halves / 2));
}

// The page column's width less its padding; a hidden column counts as 42 % of the window.
export function renderScale(win = globalThis.window) {
  if (!win) return MIN_SCALE;
  const column = win.document?.getElementById('pdfPages');
  const client = column?.clientWidth ?? 0;
  const width = client > 0 ? client - 32 : Math.round(0.42 * (win.innerWidth ?? 0));
  return scaleForWidth(width, win.devicePixelRatio || 1);
}
