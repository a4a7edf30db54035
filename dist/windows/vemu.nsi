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
!define CREATE_NO_WINDOW 0x08000000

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
LangString CannotReplaceText ${LANG_JAPANESE} "$R0 を置き換えられませんでした。使われているのかもしれません (スクリーンセーバーが動いているときは終わらせてください)。$\r$\n$\r$\n「再試行」で、もう一度試します。「キャンセル」で、インストールをやめます。"
LangString CannotReplaceText ${LANG_ENGLISH} "$R0 could not be replaced; it may be in use (if the screen saver is running, end it).$\r$\n$\r$\nClick Retry to try again, or Cancel to stop the installation."
LangString NotInstalledText ${LANG_JAPANESE} "$R0 を置き換えられなかったため、インストールをやめました。"
LangString NotInstalledText ${LANG_ENGLISH} "The installation was stopped: $R0 could not be replaced."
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

; PUT NAME COMMAND: writes one file of the installation (the command sets the
; error flag when it cannot, as File does under "SetOverwrite try"). A file
; that cannot be replaced (vemu.scr while the saver runs) stops the
; installation before anything names the new version: the pages say so and
; offer to try again; a silent installation ends with exit status 2. $R0
; names the file for the messages.
!macro PUT NAME COMMAND
  StrCpy $R0 "${NAME}"
  ${Do}
    ClearErrors
    ${COMMAND}
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CannotReplaceText)" /SD IDCANCEL IDRETRY`
      Abort "$(NotInstalledText)"
    ${EndIf}
  ${Loop}
!macroend
!define PUT "!insertmacro PUT"

Section "-Vemu" SecFiles
  SetShellVarContext current
  ; The user's programs folder may not exist yet; if the installer makes it, the
  ; uninstaller takes it away again (when empty).
  StrCpy $1 0
  ${IfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    StrCpy $1 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  SetOverwrite try
  ${PUT} "uninstall.exe" 'WriteUninstaller "$INSTDIR\uninstall.exe"'
  ${PUT} "vemu.scr" 'File "/oname=vemu.scr" "${SCR}"'
  SetOverwrite on
  ${If} $1 = 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
  ${EndIf}

  CreateShortcut "$SMPROGRAMS\$(ShortcutName).lnk" "$INSTDIR\vemu.scr" "/c" "$INSTDIR\vemu.scr" 0
  ; The shortcut's name depends on the language; the uninstaller takes the one made.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "StartMenuShortcut" "$SMPROGRAMS\$(ShortcutName).lnk"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vemu"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kalodrin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vemu.scr,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run where it lies (_?=), not from a copy in the temporary folder (which
  ; Wine, where everyone may, also queues for deletion at the next restart).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SecCurrentName)" SecCurrent
  ; The saver set before is kept for the uninstaller, once: installing again over
  ; an installation that made Vemu current keeps the one from before that.
  GetFullPathName /SHORT $1 "$INSTDIR\vemu.scr"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "ScreenSaverWritten"
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    ; None was set: the uninstaller then sets none again.
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
  ${ElseIf} $0 != "$INSTDIR\vemu.scr"
  ${AndIf} $0 != $1
  ${AndIf} $0 != $2
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver" $0
  ${EndIf}
  ; As the screen-saver settings write it: the short form, which needs no quotes
  ; where the user's folder has a space in its name. The value written is kept,
  ; so that the uninstaller knows it without vemu.scr (whose short form cannot
  ; be had once the file is gone).
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "ScreenSaverWritten" $1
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

; The uninstaller cannot delete the program it runs as, nor that program's
; folder, and NSIS's own way, a copy run from the temporary folder, leaves
; that copy behind. So the uninstaller started by the user (uninstall.exe, or
; its temporary copy when run without _?=) only starts a hidden command that
; runs uninstall.exe again where it lies (/SECOND) and waits for it; once it
; has ended, and Vemu is no longer listed (the uninstall was not cancelled),
; the command deletes uninstall.exe and the folders it made (each only when
; empty), and the temporary copy if there was one.
Function un.onInit
  !insertmacro PICK_LANGUAGE
  ${GetParameters} $R1
  ClearErrors
  ${GetOptions} $R1 "/SECOND" $R2
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  StrCpy $R2 ""
  ${If} ${Silent}
    StrCpy $R2 " /S"
  ${EndIf}
  StrCpy $R3 ""
  ${If} "$EXEDIR" != "$INSTDIR"
    StrCpy $R3 ' & del /f /q "$EXEPATH" 2>nul & rd "$EXEDIR" 2>nul'
  ${EndIf}
  StrCpy $R4 ""
  ReadRegDWORD $R5 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $R5 = 1
    StrCpy $R4 ' & rd "$LOCALAPPDATA\Programs" 2>nul'
  ${EndIf}
  StrCpy $R6 '"$SYSDIR\cmd.exe" /d /q /c "start "" /wait "$INSTDIR\uninstall.exe" /SECOND$R2 _?=$INSTDIR$R3 & reg query "HKCU\${UNINSTALL_KEY}" >nul 2>nul & if errorlevel 1 (del /f /q "$INSTDIR\uninstall.exe" 2>nul & rd "$INSTDIR" 2>nul$R4)"'
  ; With no console window, and in the temporary folder, so that no folder
  ; to be removed is the command's own.
  System::Alloc 104
  Pop $R7
  System::Call '*$R7(i 104)'
  System::Alloc 24
  Pop $R8
  System::Call 'kernel32::CreateProcessW(p 0, w R6, p 0, p 0, i 0, i ${CREATE_NO_WINDOW}, p 0, w "$TEMP", p R7, p R8) i .R9'
  ${If} $R9 <> 0
    System::Call '*$R8(p .R5, p .R6)'
    System::Call 'kernel32::CloseHandle(p R5)'
    System::Call 'kernel32::CloseHandle(p R6)'
  ${EndIf}
  System::Free $R7
  System::Free $R8
  ${If} $R9 <> 0
    SetErrorLevel 0
    Quit
  ${EndIf}
  ; Without the command the uninstaller does the work itself, as NSIS's
  ; uninstallers do.
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The screen saver set before comes back, if Vemu is still the current one; a
  ; saver the user has chosen since stays. Vemu is current when the value is
  ; the one the installer wrote, or names the installed vemu.scr, long or
  ; short (the folder's short form, since vemu.scr may have been deleted by
  ; hand); the comparisons ignore case, as Windows does.
  ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "ScreenSaverWritten"
  GetFullPathName /SHORT $1 "$INSTDIR"
  StrCpy $4 0
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    ${If} $0 == "$INSTDIR\vemu.scr"
    ${OrIf} $0 == "$1\vemu.scr"
      StrCpy $4 1
    ${ElseIf} $3 != ""
    ${AndIf} $0 == $3
      StrCpy $4 1
    ${EndIf}
  ${EndIf}
  ${If} $4 = 1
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
    ; Wine mirrors the Start menu into the Linux desktop's menus; its own
    ; tool takes away the entries whose shortcut is gone.
    System::Call 'kernel32::GetModuleHandleW(w "ntdll.dll") p .r1'
    System::Call 'kernel32::GetProcAddress(p r1, m "wine_get_version") p .r1'
    ${If} $1 P<> 0
    ${AndIf} ${FileExists} "$SYSDIR\winemenubuilder.exe"
      ExecWait '"$SYSDIR\winemenubuilder.exe" -r'
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\vemu.scr"
  ; While uninstall.exe runs, it and its folder are left to the command that
  ; started it (un.onInit).
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $0 = 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; HKCU\Software\Kalodrin, the user's settings, stays (the last page says so).
SectionEnd
