// The application's name as a mark, and as the heading with the logo.
import { useState } from "preact/hooks";
import { t } from "../i18n/messages";
import { mergeClasses } from "./mergeClasses";

/** The logo as the shell serves it among the page's assets. */
export const LOGO_SRC = "/assets/logo-mark-IdrXuMMj.png";

/** A name longer than three letters that ends in "PDF" shows those three in extra-bold. */
export function splitAppName(name: string): { head: string; tail: string } | null {
  return name.length > 3 && name.endsWith("PDF") ? { head: name.slice(0, -3), tail: "PDF" } : null;
}

export function AppNameMark({ class: className }: { class?: string }) {
  const name = t("app.name");
  const parts = splitAppName(name);
  return (
    <span class={mergeClasses("tracking-tight text-foreground", className)}>
      {parts === null ? (
        name
      ) : (
        <>
          <span class="font-normal">{parts.head}</span>
          <span class="font-extrabold">{parts.tail}</span>
        </>
      )}
    </span>
  );
}

/**
 * The decorative logo: hidden from assistive technology, not selectable, not
 * draggable. An image that fails to load keeps its place but draws nothing.
 */
export function Logo({ class: className }: { class?: string }) {
  const [failed, setFailed] = useState(false);
  return (
    <img
      src={LOGO_SRC}
      alt=""
      aria-hidden="true"
      draggable={false}
      onError={() => setFailed(true)}
      class={mergeClasses("size-14 select-none", className, failed && "invisible")}
    />
  );
}

export function AppTitle() {
  return (
    <h1 aria-label={t("app.name")} class="flex items-center gap-3">
      <Logo />
      <AppNameMark class="text-4xl" />
    </h1>
  );
}
