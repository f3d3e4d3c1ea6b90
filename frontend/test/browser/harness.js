// Puts the shared helpers on the page for the browser tests.
import { confirmDialog } from '../../src/confirm-dialog.js';
import { html, setHtml } from '../../src/html.js';
import { hydrateIcons, icon } from '../../src/icons.js';
import { installDetailsMotion, prefersReducedMotion, slideReveal, toggleDetails } from '../../src/motion.js';
import { installTooltips } from '../../src/tooltip.js';

window.vt = { confirmDialog, html, setHtml, hydrateIcons, icon, installDetailsMotion, prefersReducedMotion, slideReveal, toggleDetails, installTooltips };
