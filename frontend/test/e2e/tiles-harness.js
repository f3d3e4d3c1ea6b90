// The results panel's building blocks on a bare page, for the browser tests: window.vtBlocks.
import { hydrateIcons } from '../../src/icons.js';
import { areaRow, jumpButtons, outcomeFilter, pickItem } from '../../src/results-blocks.js';
import { createTileHost } from '../../src/tile-host.js';

window.vtBlocks = { areaRow, jumpButtons, outcomeFilter, pickItem, createTileHost, hydrateIcons };
