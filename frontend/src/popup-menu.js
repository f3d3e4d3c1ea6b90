// The library's pop-up menus: one at a time, appended to the page, placed under their button
// and kept inside the window. Any click after it opened closes it; choosing an item runs it.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';

const GAP = 4;
const MARGIN = 8;
let current = null;

export function closePopupMenu() {
  if (!current) return;
  current.menu.remove();
  current.button?.classList.remove('is-open');
  document.removeEventListener('click', current.onClick, true);
  current = null;
}

// The menu's box for a button's box in a window of the given size.
export function menuPlace(button, menu, view) {
  let left = button.right - menu.width;
  left = Math.max(MARGIN, Math.min(left, view.width - menu.width - MARGIN));
  let top = button.bottom + GAP;
  if (top + menu.height > view.height - MARGIN) top = Math.max(MARGIN, button.top - GAP - menu.height);
  return { left, top };
}

// items: {label, icon, active, danger, run} or 'separator'; place: the menu's box for the
// button's (menuPlace's arguments).
export function openPopupMenu(button, items, { place: placeOf = menuPlace, className = 'lib-menu' } = {}) {
  closePopupMenu();
  const menu = document.createElement('div');
  menu.className = `menu ${className}`;
  menu.setAttribute('role', 'menu');
  setHtml(menu, html`${items.map((item, n) => (item === 'separator'
    ? html`<div class="menu-sep" role="separator"></div>`
    : html`<button type="button" role="menuitem" data-item="${n}" class="${`menu-item${item.active ? ' active' : ''}${item.danger ? ' is-danger' : ''}`}">${item.icon ? icon(item.icon) : ''}<span>${item.label}</span></button>`))}`);
  document.body.append(menu);
  // The layout size: the menu's pop-in scales it while it opens.
  const place = placeOf(button.getBoundingClientRect(), { width: menu.offsetWidth, height: menu.offsetHeight },
    { width: window.innerWidth, height: window.innerHeight });
  menu.style.left = `${place.left}px`;
  menu.style.top = `${place.top}px`;
  button.classList.add('is-open');
  // An item can be chosen at once; a click anywhere else closes the menu from the next turn
  // on, since the click that opened it is still on its way.
  menu.addEventListener('click', (event) => {
    const chosen = event.target instanceof Element ? event.target.closest('[data-item]') : null;
    if (!chosen) return;
    event.stopPropagation();
    closePopupMenu();
    items[Number(chosen.dataset.item)].run?.();
  });
  const onClick = (event) => {
    if (!menu.contains(event.target)) closePopupMenu();
  };
  const opened = { menu, button, onClick };
  current = opened;
  setTimeout(() => {
    if (current === opened) document.addEventListener('click', onClick, true);
  }, 0);
  menu.querySelector('.menu-item')?.focus();
  return menu;
}
