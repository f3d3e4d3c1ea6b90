// The page's one tooltip, shown for any element with data-tip.

const DEFAULT_DELAY_MS = 350;
const GAP = 8;
const MARGIN = 8;

function clamp(value, low, high) {
  return Math.max(low, Math.min(value, high));
}

function focusVisible(element) {
  try {
    return element.matches(':focus-visible');
  } catch {
    return false;
  }
}

function tipElement(doc) {
  const existing = doc.getElementById('vtTip');
  if (existing) return existing;
  const tip = doc.createElement('div');
  tip.className = 'vt-tip';
  tip.id = 'vtTip';
  tip.setAttribute('role', 'tooltip');
  tip.hidden = true;
  doc.body.append(tip);
  return tip;
}

function place(tip, target, win) {
  tip.style.left = '0px';
  tip.style.top = '0px';
  const r = target.getBoundingClientRect();
  const t = tip.getBoundingClientRect();
  const width = win.innerWidth;
  const height = win.innerHeight;
  let left;
  let top;
  let side;
  if (target.dataset.tipSide === 'left') {
    left = r.left - GAP - t.width;
    top = clamp(r.top + (r.height - t.height) / 2, MARGIN, height - t.height - MARGIN);
    side = 'left';
  } else {
    left = clamp(r.left + (r.width - t.width) / 2, MARGIN, width - t.width - MARGIN);
    if (r.top - GAP - t.height >= MARGIN) {
      top = r.top - GAP - t.height;
      side = 'above';
    } else {
      top = r.bottom + GAP;
      side = 'below';
    }
  }
  tip.style.left = `${Math.round(left)}px`;
  tip.style.top = `${Math.round(top)}px`;
  tip.dataset.side = side;
}

// One tooltip per page: installing again on the same root returns the same controller.
const installed = new WeakMap();

export function installTooltips(root = document) {
  if (installed.has(root)) return installed.get(root);
  const doc = root.ownerDocument ?? root;
  const win = doc.defaultView;
  const tip = tipElement(doc);
  let owner = null;
  let pending = null;
  let timer = 0;

  function hide() {
    clearTimeout(timer);
    timer = 0;
    pending = null;
    if (owner) {
      owner.removeAttribute('aria-describedby');
      owner.classList.remove('has-tip');
      owner = null;
    }
    tip.hidden = true;
  }

  function show(target) {
    hide();
    // A view may have redrawn the element while the tip waited.
    if (!target.isConnected) return;
    owner = target;
    tip.textContent = target.dataset.tip;
    target.setAttribute('aria-describedby', 'vtTip');
    target.classList.add('has-tip');
    tip.hidden = false;
    place(tip, target, win);
  }

  function tipTarget(node) {
    const target = node instanceof Element ? node.closest('[data-tip]') : null;
    return target && root.contains(target) ? target : null;
  }

  root.addEventListener('pointerover', (event) => {
    const target = tipTarget(event.target);
    if (!target || target === owner || target === pending) return;
    hide();
    pending = target;
    const delay = Number.parseFloat(target.dataset.tipDelay);
    timer = setTimeout(() => show(target), Number.isFinite(delay) ? delay : DEFAULT_DELAY_MS);
  });
  root.addEventListener('pointerout', (event) => {
    const target = tipTarget(event.target);
    if (!target || (target !== owner && target !== pending)) return;
    if (event.relatedTarget instanceof Node && target.contains(event.relatedTarget)) return;
    hide();
  });
  root.addEventListener('focusin', (event) => {
    const target = tipTarget(event.target);
    if (target && focusVisible(event.target)) show(target);
  });
  root.addEventListener('focusout', (event) => {
    const target = tipTarget(event.target);
    if (target && (target === owner || target === pending)) hide();
  });
  root.addEventListener('click', (event) => {
    const target = tipTarget(event.target);
    if (target && (target === owner || target === pending)) hide();
  });
  doc.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') hide();
  });
  doc.addEventListener('scroll', hide, { capture: true, passive: true });
  win.addEventListener('resize', hide);
  const controller = { hide };
  installed.set(root, controller);
  return controller;
}
