import { ChevronRight, Folder } from "lucide-preact";
import { formatNumber, t } from "../../../i18n/messages";
import { mergeClasses } from "../../../kit";

export function FolderHeader({
  folder,
  count,
  open,
  onToggle,
}: {
  folder: string;
  count: number;
  open: boolean;
  onToggle: () => void;
}) {
  return (
    <li class="h-6">
      <button
        type="button"
        aria-expanded={open}
        aria-label={t("files.folder_toggle", { folder })}
        onClick={onToggle}
        class={mergeClasses(
          "flex h-6 w-full min-w-0 items-center gap-1.5 rounded-md px-1.5 text-left text-xs text-muted-foreground",
          "outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring",
        )}
      >
        <ChevronRight aria-hidden="true" class={mergeClasses("size-3.5 shrink-0 transition-transform", open && "rotate-90")} />
        <Folder aria-hidden="true" class="size-3.5 shrink-0" />
        <span class="min-w-0 truncate">{folder}</span>
        <span class="shrink-0">· {formatNumber(count)}</span>
      </button>
    </li>
  );
}
