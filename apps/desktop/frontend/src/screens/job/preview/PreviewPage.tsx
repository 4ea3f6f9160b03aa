// One page box. Its image is decoded in the background and shown only once
// decoded, so a new revision replaces the old picture without a blank.
import { Component, h } from "preact";
import { useEffect, useState } from "preact/hooks";

/** How an image is fetched and decoded; tests put their own in. */
export const imageDecoding = {
  decode(src: string): Promise<void> {
    const image = new Image();
    image.src = src;
    return image.decode();
  },
};

export type PreviewPageProps = {
  top: number;
  left: number;
  width: number;
  height: number;
  src: string | null;
  label: string;
  onSettled?: () => void;
};

function Page({ top, left, width, height, src, label, onSettled }: PreviewPageProps) {
  const [decoded, setDecoded] = useState<string | null>(null);

  useEffect(() => {
    if (src === null || src === decoded) return;
    let current = true;
    imageDecoding.decode(src).then(
      () => {
        if (!current) return;
        setDecoded(src);
        onSettled?.();
      },
      () => {
        // A failed image keeps the page's last picture but still counts as settled.
        if (current) onSettled?.();
      },
    );
    return () => {
      current = false;
    };
  }, [src]);

  return (
    <div
      role="group"
      aria-label={label}
      data-slot="preview-page"
      class="absolute bg-white shadow-[0_1px_4px_rgb(0_0_0/0.25)]"
      style={{ top: `${top}px`, left: `${left}px`, width: `${width}px`, height: `${height}px` }}
    >
      {src !== null && decoded !== null && (
        <img src={decoded} alt={label} draggable={false} class="block size-full select-none" />
      )}
    </div>
  );
}

/**
 * A page is drawn again only when one of its own props changed: a scroll that
 * moves the band touches the few pages entering or leaving it, not all of them.
 */
export class PreviewPage extends Component<PreviewPageProps> {
  override shouldComponentUpdate(next: PreviewPageProps): boolean {
    const now = this.props;
    return (
      next.top !== now.top ||
      next.left !== now.left ||
      next.width !== now.width ||
      next.height !== now.height ||
      next.src !== now.src ||
      next.label !== now.label ||
      next.onSettled !== now.onSettled
    );
  }

  override render() {
    return h(Page, this.props);
  }
}
