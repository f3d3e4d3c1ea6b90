// The workspace's pane layout: the resizers between the panes, the bar over the manuscript (the
// centre bar) with its find slot, and where the contents toggle and the Library button sit.

const MIN_PANE = 170;
const CENTRE_KEEP = 380;
const GAP = 12;
const FIND_OPEN_W = 340;
const FIND_TOGGLE_W = 36;

// hooks: isResultsPanelOpen, sizeResultsPanel.
export function installResizers(workspace, hooks = {}) {
  const doc = workspace.ownerDocument;
  for (const resizer of workspace.querySelectorAll('.resizer[data-resize]')) {
    const side = resizer.dataset.resize;
    if (side !== 'left' && side !== 'right') continue;
    resizer.addEventListener('mousedown', (down) => {
      if (down.button !== 0) return;
      down.preventDefault();
      const body = doc.body;
      const before = { cursor: body.style.cursor, select: body.style.userSelect };
      resizer.classList.add('dragging');
      body.style.cursor = 'col-resize';
      body.style.userSelect = 'none';
      const onMove = (move) => {
        const box = workspace.getBoundingClientRect();
        const raw = side === 'left' ? move.clientX - box.left : box.right - move.clientX;
        const width = Math.round(Math.max(MIN_PANE, Math.min(raw, box.width - CENTRE_KEEP)));
        workspace.style.setProperty(side === 'left' ? '--left-w' : '--right-w', `${width}px`);
        if (side === 'right' && hooks.isResultsPanelOpen?.()) hooks.sizeResultsPanel?.();
      };
      const onUp = () => {
        resizer.classList.remove('dragging');
        body.style.cursor = before.cursor;
        body.style.userSelect = before.select;
        doc.removeEventListener('mousemove', onMove);
        doc.removeEventListener('mouseup', onUp);
      };
      doc.addEventListener('mousemove', onMove);
      doc.addEventListener('mouseup', onUp);
    });
  }
}

const visible = (element) => Boolean(element) && !element.hidden && element.getClientRects().length > 0;
const widthOf = (element) => element.getBoundingClientRect().width;

// The centre bar: compact while the workspace shows; tight when the left group and the middle do
// not both fit. Elements: bar (.center-bar), left (.center-left), findBar, findToggle, findInput,
// findClose, formatBtn, and those whose size changes relayout (newBtn, tocToggle).
export function installCentreBar({ bar, left, findBar, findToggle, findInput, findClose, formatBtn, watched = [] }) {
  const doc = bar.ownerDocument;

  function layout() {
    if (findBar.hidden) {
      findToggle.hidden = true;
      return;
    }
    bar.classList.add('is-compact');
    findToggle.hidden = false;
    bar.classList.remove('is-tight');
    const shown = [...left.children].filter(visible);
    const L = shown.reduce((sum, child) => sum + widthOf(child), 0) + GAP * Math.max(0, shown.length - 1);
    const F = visible(formatBtn) ? widthOf(formatBtn) + 8 : 0;
    const C = findBar.classList.contains('is-open') ? FIND_OPEN_W : FIND_TOGGLE_W;
    if ((widthOf(bar) - 32 - F - C) / 2 < L + GAP) bar.classList.add('is-tight');
  }

  function openFind() {
    findBar.classList.add('is-open');
    bar.classList.add('find-open');
    layout();
    findInput.focus();
    findInput.select();
  }

  function closeFind() {
    findBar.classList.remove('is-open');
    bar.classList.remove('find-open');
    layout();
  }

  findToggle.addEventListener('click', openFind);
  findClose.addEventListener('click', closeFind);
  findInput.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') closeFind();
  });
  // Caught before the other handlers, so that the browser's own find never opens over it.
  doc.addEventListener('keydown', (event) => {
    if (!(event.metaKey || event.ctrlKey) || event.altKey || event.key.toLowerCase() !== 'f') return;
    if (!bar.classList.contains('is-compact') || findBar.hidden) return;
    event.preventDefault();
    openFind();
  }, true);
  const observer = new ResizeObserver(() => layout());
  for (const element of [bar, formatBtn, ...watched]) if (element) observer.observe(element);
  return { layout, openFind, closeFind };
}

// The contents toggle sits first in the bar's left group while the contents are tucked, else
// last in the contents' title row; the Library button joins the bar while the contents are
// collapsed or tucked, else it leads the contents pane's bar.
export function placeToggleAndLibrary({ workspace, left, toggle, library, leftBar, titleRow, layout }) {
  const tucked = workspace.classList.contains('toc-tucked');
  const inBar = tucked || workspace.classList.contains('toc-collapsed');
  if (toggle) {
    if (tucked) left.prepend(toggle);
    else titleRow?.append(toggle);
  }
  if (library) {
    if (!inBar) leftBar?.prepend(library);
    else if (toggle && toggle.parentElement === left) toggle.after(library);
    else left.prepend(library);
  }
  layout?.();
}

export function watchWorkspaceClasses(workspace, onChange) {
  new MutationObserver(onChange).observe(workspace, { attributes: true, attributeFilter: ['class'] });
}
