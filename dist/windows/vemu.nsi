; The Windows installer: vemu-setup-VERSION.exe, built by dist/windows/CMakeLists.txt with
; Debian's makensis. It installs for the current user alone, without administrator rights:
; vemu.scr into the user's programs folder, a Start-menu entry that opens the settings
; dialog, Vemu as the current screen saver (unless unticked), and an uninstaller listed
; among the user's installed apps. The uninstaller takes away all of that, puts back the
; screen saver that was set before, and keeps the user's own settings.
;
; Defined on makensis's command line: VERSION (from project() in CMakeLists.txt), SCR (the
; built vemu.scr), ICON (src/app/win32/vemu.ico) and OUTFILE.
;
; Silent mode, /S, for both; the installer's /KEEPSAVER leaves the current screen saver as
; it is (the silent form of unticking that component).

; A 64-bit installer for the 64-bit program (and so it runs where Wine has no 32-bit side).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vemu"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SETTINGS_KEY "Software\Kalodrin"

Name "Vemu"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vemu"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

BrandingText "Vemu ${VERSION}"

; Nothing to close and no restart: a per-user install touches no shared file.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vemu.scr"
!define MUI_FINISHPAGE_RUN_PARAMETERS "/c"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunSettingsText)"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The uninstaller's last page says what it left: the user's settings.
!define MUI_FINISHPAGE_TITLE "$(UnFinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(UnFinishText)"
!insertmacro MUI_UNPAGE_FINISH

; Japanese first: it is the program's own language.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString WelcomeText ${LANG_JAPANESE} "スクリーンセーバー Vemu をこのユーザーのためにインストールします。管理者の権限は要りません。$\r$\n$\r$\n「次へ」をクリックして続けてください。"
LangString WelcomeText ${LANG_ENGLISH} "This installs the Vemu screen saver for you alone; it needs no administrator rights.$\r$\n$\r$\nClick Next to continue."
LangString RunSettingsText ${LANG_JAPANESE} "設定画面を開く"
LangString RunSettingsText ${LANG_ENGLISH} "Open the settings dialog"
LangString SecCurrentName ${LANG_JAPANESE} "Vemu を現在のスクリーンセーバーにする"
LangString SecCurrentName ${LANG_ENGLISH} "Make Vemu the current screen saver"
LangString ShortcutName ${LANG_JAPANESE} "Vemu スクリーンセーバーの設定"
LangString ShortcutName ${LANG_ENGLISH} "Vemu Screen Saver Settings"
LangString UnFinishTitle ${LANG_JAPANESE} "Vemu のアンインストールが完了しました"
LangString UnFinishTitle ${LANG_ENGLISH} "Vemu has been uninstalled"
LangString UnFinishText ${LANG_JAPANESE} "Vemu をこのコンピューターから削除しました。Vemu が現在のスクリーンセーバーだったときは、前に使っていたものに戻してあります。$\r$\n$\r$\n設定 (出現数、細かさ、明るさ) は HKEY_CURRENT_USER\${SETTINGS_KEY} に残してあります。もう一度インストールすると、そのまま使われます。"
LangString UnFinishText ${LANG_ENGLISH} "Vemu has been removed from this computer. Where it was the current screen saver, the one set before it is back.$\r$\n$\r$\nYour settings (drop count, ripple fineness, brightness) are kept in HKEY_CURRENT_USER\${SETTINGS_KEY}; installing Vemu again uses them as they are."

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Vemu"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "Kalodrin"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Vemu セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright (c) the Vemu developers, MIT License"

; The pages are Japanese on a Japanese system and English everywhere else (left alone,
; NSIS would show a system whose language it has no pages for the first language, Japanese).
!macro PICK_LANGUAGE
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  ; The primary language, whatever the region: 0x11 is Japanese.
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 0x11
    StrCpy $LANGUAGE ${LANG_JAPANESE}
  ${Else}
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndIf}
!macroend

Section "-Vemu" SecFiles
  SetShellVarContext current
  ; The user's programs folder may not exist yet; if the installer makes it, the
  ; uninstaller takes it away again (when empty).
  ${IfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=vemu.scr" "${SCR}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\$(ShortcutName).lnk" "$INSTDIR\vemu.scr" "/c" "$INSTDIR\vemu.scr" 0
  ; The shortcut's name depends on the language; the uninstaller takes the one made.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "StartMenuShortcut" "$SMPROGRAMS\$(ShortcutName).lnk"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vemu"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kalodrin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vemu.scr,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SecCurrentName)" SecCurrent
  ; The saver set before is kept for the uninstaller, once: installing again over
  ; an installation that made Vemu current keeps the one from before that.
  GetFullPathName /SHORT $1 "$INSTDIR\vemu.scr"
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    ; None was set: the uninstaller then sets none again.
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
  ${ElseIf} $0 != "$INSTDIR\vemu.scr"
  ${AndIf} $0 != $1
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver" $0
  ${EndIf}
  ; As the screen-saver settings write it: the short form, which needs no quotes
  ; where the user's folder has a space in its name.
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
SectionEnd

Function .onInit
  !insertmacro PICK_LANGUAGE
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/KEEPSAVER" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecCurrent} 0
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro PICK_LANGUAGE
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The screen saver set before comes back, if Vemu is still the current one; a
  ; saver the user has chosen since stays.
  GetFullPathName /SHORT $1 "$INSTDIR\vemu.scr"
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
  ${AndIf} $0 == "$INSTDIR\vemu.scr"
  ${OrIf} $0 == $1
    ClearErrors
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} ${Errors}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $2
    ${EndIf}
  ${EndIf}

  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "StartMenuShortcut"
  ${IfNot} ${Errors}
    Delete $0
  ${EndIf}
  Delete "$INSTDIR\vemu.scr"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $0 = 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; HKCU\Software\Kalodrin, the user's settings, stays (the last page says so).
SectionEnd
