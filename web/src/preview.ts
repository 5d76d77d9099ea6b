// The zoomable, draggable preview: the window's ZoomablePreview (src/views/preview_state.h) on a
// canvas. One wheel step zooms by 1.15 about the centre, between 0.5 and 8; a drag pans.
import type { Image } from './quibor';

const ZOOM_IN_FACTOR = 1.15;
const ZOOM_OUT_FACTOR = 0.8695652173913044;
const MIN_SCALE = 0.5;
const MAX_SCALE = 8.0;
const CHECKER = 8;

export type Backdrop = 'dark' | 'checker' | 'white';

export class Preview {
  private image: ImageData | null = null;
  private source: HTMLCanvasElement = document.createElement('canvas');
  scale = 1.0;
  offsetX = 0;
  offsetY = 0;
  private dragX = 0;
  private dragY = 0;
  private dragging = false;
  backdrop: Backdrop = 'dark';

  constructor(private canvas: HTMLCanvasElement) {
    canvas.addEventListener('wheel', (e) => { e.preventDefault(); this.zoom(e.deltaY < 0); }, { passive: false });
    canvas.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      this.dragging = true; this.dragX = e.offsetX; this.dragY = e.offsetY;
      canvas.setPointerCapture(e.pointerId);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (!this.dragging || !this.image) return;
      this.offsetX += e.offsetX - this.dragX; this.offsetY += e.offsetY - this.dragY;
      this.dragX = e.offsetX; this.dragY = e.offsetY;
      this.redraw();
    });
    canvas.addEventListener('pointerup', () => { this.dragging = false; });
    canvas.addEventListener('keydown', (e) => {
      if (e.key === '+' || e.key === '=') this.zoom(true);
      else if (e.key === '-') this.zoom(false);
    });
    new ResizeObserver(() => this.redraw()).observe(canvas);
  }

  // Shows `image` (or nothing) at zoom 1 without pan.
  setImage(image: Image | null): void {
    this.scale = 1.0; this.offsetX = 0; this.offsetY = 0;
    this.updateImage(image);
  }

  // Shows `image` keeping zoom and pan (the recolour's live preview).
  updateImage(image: Image | null): void {
    if (image) {
      this.image = new ImageData(new Uint8ClampedArray(image.rgba), image.width, image.height);
      this.source.width = image.width; this.source.height = image.height;
      this.source.getContext('2d')!.putImageData(this.image, 0, 0);
    } else {
      this.image = null;
    }
    this.redraw();
  }

  zoom(zoomIn: boolean): void {
    if (!this.image) return;
    this.scale = Math.max(MIN_SCALE, Math.min(MAX_SCALE, this.scale * (zoomIn ? ZOOM_IN_FACTOR : ZOOM_OUT_FACTOR)));
    this.redraw();
  }

  redraw(): void {
    const rect = this.canvas.getBoundingClientRect();
    const cw = Math.floor(rect.width), ch = Math.floor(rect.height);
    if (cw <= 1 || ch <= 1) return;
    if (this.canvas.width !== cw || this.canvas.height !== ch) { this.canvas.width = cw; this.canvas.height = ch; }
    const ctx = this.canvas.getContext('2d')!;
    ctx.clearRect(0, 0, cw, ch);
    if (!this.image) return;
    const w = Math.max(1, Math.trunc(this.image.width * this.scale));
    const h = Math.max(1, Math.trunc(this.image.height * this.scale));
    const x = Math.floor(cw / 2) - Math.floor(w / 2) + this.offsetX;
    const y = Math.floor(ch / 2) - Math.floor(h / 2) + this.offsetY;
    this.paintBackdrop(ctx, x, y, w, h);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(this.source, x, y, w, h);
  }

  private paintBackdrop(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number): void {
    if (this.backdrop === 'white') { ctx.fillStyle = '#ffffff'; ctx.fillRect(x, y, w, h); }
    if (this.backdrop !== 'checker') return;
    for (let cy = 0; cy < h; cy += CHECKER) {
      for (let cx = 0; cx < w; cx += CHECKER) {
        ctx.fillStyle = ((cx + cy) / CHECKER) % 2 === 0 ? '#ffffff' : '#cccccc';
        ctx.fillRect(x + cx, y + cy, Math.min(CHECKER, w - cx), Math.min(CHECKER, h - cy));
      }
    }
  }
}
