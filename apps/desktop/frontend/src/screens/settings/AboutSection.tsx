import { t } from "../../i18n/messages";
import { Button, useQuery } from "../../kit";
import { openAbout } from "../../store/stores";
import { appInfoQuery } from "../about/AboutScreen";
import { SettingsSection } from "./parts";

export function AboutSection() {
  const info = useQuery(appInfoQuery).data;
  const name = t("app.name");
  return (
    <SettingsSection title={t("settings.section.about")}>
      <div class="flex items-center justify-between gap-4 px-4 py-3">
        <div class="flex min-w-0 flex-col gap-0.5">
          <p class="text-sm">
            {name}
            {info !== undefined && ` ${t("settings.version", { version: info.appVersion })}`}
          </p>
          <p class="text-xs text-muted-foreground">{t("home.privacy")}</p>
        </div>
        {/* About shows in place of Settings; leaving saves a pending edit first. */}
        <Button variant="outline" size="sm" onClick={openAbout}>
          {t("settings.about.open", { name })}
        </Button>
      </div>
    </SettingsSection>
  );
}
