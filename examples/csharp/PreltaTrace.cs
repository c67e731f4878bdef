// The PreltaTrace library for a C# host: the C functions it exports and a
// small wrapper that a product copies as it is.
//
// Strings go as UTF-16 (CharSet.Unicode) or as UTF-8 (LPUTF8Str), never
// through the ANSI code page, so that no character is lost before the
// library sees it. Every function is cdecl, which DllImport must be told:
// on 32-bit Windows it assumes stdcall, and the stack would be unbalanced.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

public static class PreltaTrace
{
    public const int Crit = 1;
    public const int Erro = 2;
    public const int Warn = 3;
    public const int Info = 4;

    // PreltaTrace.dll on Windows, libPreltaTrace.so on Linux.
    const string Library = "PreltaTrace";

    static class Native
    {
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void prelta_instance([MarshalAs(UnmanagedType.LPUTF8Str)] string name);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void prelta_destroy();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
        public static extern void prelta_traceout_utf16(int level, string tag, string sourceFile,
                                                        int line, string text);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void prelta_traceout_utf8(
            int level, [MarshalAs(UnmanagedType.LPUTF8Str)] string tag,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string sourceFile, int line,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string text);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int prelta_get_trace_level();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void prelta_set_trace_level(int level);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
        public static extern UIntPtr prelta_get_out_file_path_utf16(StringBuilder buffer,
                                                                    UIntPtr size);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
        public static extern void prelta_set_out_file_path_utf16(string path);
    }

    // First, before other threads trace: reads RunInfo.ini beside the
    // process's executable and empties the trace file.
    public static void Start(string name) { Native.prelta_instance(name); }

    // Last, when no other thread traces.
    public static void Stop() { Native.prelta_destroy(); }

    public static int Level
    {
        get { return Native.prelta_get_trace_level(); }
        set { Native.prelta_set_trace_level(value); }
    }

    public static string OutFilePath
    {
        get
        {
            ulong length = Native.prelta_get_out_file_path_utf16(null, UIntPtr.Zero).ToUInt64();
            var path = new StringBuilder(checked((int)length + 1));
            Native.prelta_get_out_file_path_utf16(path, new UIntPtr(length + 1));
            return path.ToString();
        }
        set { Native.prelta_set_out_file_path_utf16(value); }
    }

    // A record with the calling file and line; the text goes as UTF-16.
    public static void Trace(int level, string tag, string text,
                             [CallerFilePath] string file = "", [CallerLineNumber] int line = 0)
    {
        if (level != 0 && level <= Level) Native.prelta_traceout_utf16(level, tag, file, line, text);
    }

    // The same through the UTF-8 function, for a host that marshals UTF-8.
    public static void TraceUtf8(int level, string tag, string text,
                                 [CallerFilePath] string file = "", [CallerLineNumber] int line = 0)
    {
        if (level != 0 && level <= Level) Native.prelta_traceout_utf8(level, tag, file, line, text);
    }
}
