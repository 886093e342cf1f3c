// The visual-style manifest a program's "Use XP Style" option writes beside it: 22 lines, in
// which only the assembly name and the description differ between programs. Line ends "\r\n".
#pragma once
#include <string>

inline std::string StyleManifestText(const std::string& AssemblyName, const std::string& Description) {
  const char* const lines[22] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
      "  <assemblyIdentity",
      "    version=\"1.0.0.0\"",
      "    processorArchitecture=\"X86\"",
      nullptr,
      "    type=\"win32\"",
      "  />",
      nullptr,
      "  <dependency>",
      "    <dependentAssembly>",
      "      <assemblyIdentity",
      "        type=\"win32\"",
      "        name=\"Microsoft.Windows.Common-Controls\"",
      "        version=\"6.0.0.0\"",
      "        processorArchitecture=\"X86\"",
      "        publicKeyToken=\"6595b64144ccf1df\"",
      "        language=\"*\"",
      "      />",
      "    </dependentAssembly>",
      "  </dependency>",
      "</assembly>",
  };
  std::string out;
  for (int i = 0; i < 22; ++i) {
    if (i == 5)
      out += "    name=\"" + AssemblyName + "\"";
    else if (i == 8)
      out += "  <description>" + Description + "</description>";
    else
      out += lines[i];
    out += "\r\n";
  }
  return out;
}
