import { useEffect, useRef, useState } from "preact/hooks";
import type { FileView } from "../../../bindings";
import { jobActions } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { mergeClasses, TextInput, Tooltip } from "../../../kit";
import { outputBase } from "./rows";

/** The name a file's PDF saves as in Separate mode; double-click or Enter renames it. */
export function OutputNameEditor({ file, disabled }: { file: FileView; disabled: boolean }) {
  const [text, setText] = useState<string | null>(null);
  // The kit's field takes no ref; its wrapper finds it.
  const wrapper = useRef<HTMLSpanElement>(null);
  // Enter and Escape end editing themselves; the blur that follows is not a second ending.
  const ended = useRef(false);
  const base = outputBase(file.output_name);

  useEffect(() => {
    if (text !== null) wrapper.current?.querySelector("input")?.focus();
  }, [text !== null]);

  const start = () => {
    if (disabled) return;
    ended.current = false;
    setText(base);
  };
  const end = (commit: boolean) => {
    if (ended.current || text === null) return;
    ended.current = true;
    setText(null);
    // The typed text goes out without ".pdf"; the back end answers the name it keeps.
    if (commit && text !== base) void jobActions.setFileOutputName(file.id, text);
  };

  if (text === null) {
    return (
      <Tooltip content={t("files.rename", { name: file.name })}>
        <span
          role="button"
          tabIndex={disabled ? -1 : 0}
          aria-disabled={disabled || undefined}
          onDblClick={start}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            start();
          }}
          class={mergeClasses(
            "block h-6 min-w-0 cursor-text truncate rounded-sm px-1 text-xs leading-6 text-muted-foreground outline-none",
            "focus-visible:ring-[3px] focus-visible:ring-ring",
            disabled && "cursor-default opacity-50",
          )}
        >
          {t("files.output", { name: file.output_name })}
        </span>
      </Tooltip>
    );
  }
  return (
    <span ref={wrapper} class="flex h-6 min-w-0 items-center gap-1 px-1">
      <TextInput
        value={text}
        aria-label={t("files.rename_field", { name: file.name })}
        spellcheck={false}
        autocomplete="off"
        class="h-6 px-1.5 text-xs"
        onInput={(event) => setText(event.currentTarget.value)}
        onBlur={() => end(true)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            end(true);
          } else if (event.key === "Escape") {
            // Kept from the window, which would close on it.
            event.preventDefault();
            event.stopPropagation();
            end(false);
          }
        }}
      />
      <span class="shrink-0 text-xs text-muted-foreground">.pdf</span>
    </span>
  );
}
