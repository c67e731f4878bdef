// A C# host of the trace library: it traces text beyond any ANSI code page
// through the UTF-16 and the UTF-8 function, and prints where it went.
//   mono csharp_host.exe [trace file]
using System;
using System.IO;

static class Program
{
    static int Main(string[] args)
    {
        // The library never creates folders: make the Log folder, as an
        // installer would, and start the library again so that it opens its
        // file there.
        PreltaTrace.Start("csharp host");
        Directory.CreateDirectory(Path.GetDirectoryName(PreltaTrace.OutFilePath));
        PreltaTrace.Stop();
        PreltaTrace.Start("csharp host");
        if (args.Length > 0) PreltaTrace.OutFilePath = args[0];

        const string text = "Łódź 東京 Ω ✓ 𝄞";
        PreltaTrace.Trace(PreltaTrace.Warn, "CS", text);
        PreltaTrace.TraceUtf8(PreltaTrace.Warn, "CS", text);
        PreltaTrace.Trace(PreltaTrace.Info, "CS", "dropped at the default level 3");

        Console.WriteLine("level " + PreltaTrace.Level + ", tracing to " + PreltaTrace.OutFilePath);
        PreltaTrace.Stop();
        return 0;
    }
}
