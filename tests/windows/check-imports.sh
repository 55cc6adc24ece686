#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when each program is a 32-bit Windows program that starts on every
# Windows from XP SP3 on and needs no DLL beyond Windows' own: a user copies it
# anywhere and it starts. A function that later Windows added, imported, keeps
# a program from loading on an older one; such a function is looked up at run
# time (GetProcAddress) instead. None imports a function that sets the clock.
# Usage: check-imports.sh OBJDUMP PROGRAM...
set -eu
objdump=$1
shift

# Imports that Windows XP SP3 does not have (Vista and later), as case patterns.
post_xp() {
    case "$1" in
    GetTickCount64 | GetSystemTimePreciseAsFileTime | QueryUnbiasedInterruptTime) ;;
    InitializeSRWLock | AcquireSRWLock* | ReleaseSRWLock* | TryAcquireSRWLock*) ;;
    InitializeConditionVariable | SleepConditionVariable* | WakeConditionVariable) ;;
    WakeAllConditionVariable | InitOnce* | WaitOnAddress | WakeByAddress*) ;;
    InitializeCriticalSectionEx | CreateEventEx? | CreateMutexEx? | CreateSemaphoreEx?) ;;
    CreateWaitableTimerEx? | CreateThreadpool* | SubmitThreadpoolWork | CloseThreadpool*) ;;
    Fls*) ;;
    GetLocaleInfoEx | LCIDToLocaleName | LocaleNameToLCID | *LocaleName | *LocaleNames) ;;
    CompareStringEx | CompareStringOrdinal | LCMapStringEx | GetDateFormatEx) ;;
    GetTimeFormatEx | GetNumberFormatEx | GetCurrencyFormatEx | EnumSystemLocalesEx) ;;
    GetCalendarInfoEx | FindNLSStringEx | IsValidLocaleName | ResolveLocaleName) ;;
    GetThreadPreferredUILanguages | GetUserPreferredUILanguages | SetThreadPreferredUILanguages) ;;
    CreateSymbolicLink? | GetFinalPathNameByHandle? | GetFileInformationByHandleEx) ;;
    SetFileInformationByHandle | CreateFile2 | CopyFile2 | CancelIoEx | CancelSynchronousIo) ;;
    GetQueuedCompletionStatusEx | SetFileCompletionNotificationModes | CreateHardLinkTransacted?) ;;
    QueryFullProcessImageName? | GetProductInfo | GetErrorMode | GetThreadErrorMode) ;;
    SetThreadErrorMode | GetCurrentProcessorNumber* | GetLogicalProcessorInformationEx) ;;
    SetDefaultDllDirectories | AddDllDirectory | RemoveDllDirectory) ;;
    InterlockedCompareExchange64 | SetThreadStackGuarantee | AddVectoredContinueHandler) ;;
    GetThreadId | GetProcessIdOfThread | GetOverlappedResultEx | GetNamedPipeClientProcessId) ;;
    GetVolumeInformationByHandleW | K32* | RaiseFailFastException | CreateRemoteThreadEx) ;;
    RegGetValue? | RegDeleteTree? | RegSetKeyValue? | RegCopyTree? | RegLoadMUIString?) ;;
    GetDpiForWindow | GetDpiForSystem | GetDpiForMonitor | GetSystemDpiForProcess) ;;
    SetProcessDpiAwareness* | SetThreadDpiAwarenessContext | GetThreadDpiAwarenessContext) ;;
    SetProcessDPIAware | IsProcessDPIAware | AdjustWindowRectExForDpi | GetSystemMetricsForDpi) ;;
    SystemParametersInfoForDpi | EnableNonClientDpiScaling | GetWindowDpiAwarenessContext) ;;
    ChangeWindowMessageFilter* | DwmExtendFrameIntoClientArea | TaskDialog*) ;;
    *_s | _get_errno | _set_errno | _wcstoi64_l | _vscwprintf_l | __acrt_iob_func) ;;
    *) return 1 ;;
    esac
}

# Imports that set the system's clock: no program of ours sets it, and a program
# that imports one looks to antivirus heuristics as if it might. winpthreads'
# clock_settime brings SetSystemTime along with clock_gettime unless
# compat/windows_clock.cpp keeps it out.
sets_the_clock() {
    case "$1" in
    SetSystemTime | SetLocalTime | SetSystemTimeAdjustment | NtSetSystemTime) ;;
    *) return 1 ;;
    esac
}

status=0
for program in "$@"; do
    headers=$("$objdump" -p "$program")
    if ! "$objdump" -f "$program" | grep -q 'file format pei-i386'; then
        echo "$program is not a 32-bit Windows program" >&2
        status=1
    fi
    # XP starts programs that ask for Windows 5.1 or earlier.
    subsystem=$(echo "$headers" | awk '/^MajorSubsystemVersion/ { major = $2 }
                                       /^MinorSubsystemVersion/ { print major * 100 + $2 }')
    if [ "$subsystem" -gt 501 ]; then
        echo "$program asks for Windows $((subsystem / 100)).$((subsystem % 100)): XP is 5.1" >&2
        status=1
    fi
    imports=$(echo "$headers" | awk '
        /^The Import Tables/ { table = 1 }
        /^The Export Tables|^The Function Table|^PE File Base Relocations/ { table = 0 }
        table && /DLL Name:/ { dll = toupper($3); print dll; next }
        table && dll && /^\t[0-9a-f]+\t *[0-9]+ +[A-Za-z_]/ { print dll, $3 }')
    for dll in $(echo "$imports" | awk 'NF == 1'); do
        case "$dll" in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | COMCTL32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
        OLE32.DLL | OLEAUT32.DLL | OLEACC.DLL) ;; # COM and Active Accessibility, in XP too
        *)
            echo "$program needs $dll, which Windows XP SP3 does not bring" >&2
            status=1
            ;;
        esac
    done
    count=0
    for name in $(echo "$imports" | awk 'NF == 2 { print $2 }'); do
        count=$((count + 1))
        if post_xp "$name"; then
            echo "$program imports $name, which Windows XP SP3 does not have:" \
                "look it up at run time with GetProcAddress" >&2
            status=1
        fi
        if sets_the_clock "$name"; then
            echo "$program imports $name, which sets the system's clock" >&2
            status=1
        fi
    done
    if [ "$count" -eq 0 ]; then
        echo "$program: no imports found: is this objdump's output?" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "32-bit, from Windows XP SP3 on, Windows' own DLLs only, none setting the clock: $*"
exit "$status"
