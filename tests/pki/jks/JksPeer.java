// The Java side of the key store tests: loads each store given and prints
// every entry (alias, kind, date, key bytes, certificate digests), or the
// error the platform reports. One run handles many stores.
import java.io.FileInputStream;
import java.security.Key;
import java.security.KeyStore;
import java.security.MessageDigest;
import java.security.cert.Certificate;
import java.util.Collections;
import java.util.HexFormat;

public class JksPeer {
    static String sha1(byte[] b) throws Exception {
        return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-1").digest(b));
    }

    // Arguments in fours: store type, path, store password, key password.
    public static void main(String[] args) throws Exception {
        for (int i = 0; i + 3 < args.length; i += 4) {
            System.out.println("store " + args[i + 1]);
            try {
                KeyStore ks = KeyStore.getInstance(args[i]);
                try (FileInputStream in = new FileInputStream(args[i + 1])) {
                    ks.load(in, args[i + 2].toCharArray());
                }
                char[] keyPw = args[i + 3].toCharArray();
                for (String alias : Collections.list(ks.aliases())) {
                    StringBuilder line = new StringBuilder("alias=" + alias);
                    line.append(" date=").append(ks.getCreationDate(alias).getTime());
                    if (ks.isCertificateEntry(alias)) {
                        line.append(" trusted cert=").append(sha1(ks.getCertificate(alias).getEncoded()));
                    } else {
                        Key k = ks.getKey(alias, keyPw);
                        line.append(ks.entryInstanceOf(alias, KeyStore.SecretKeyEntry.class) ? " secret" : " private");
                        line.append(" alg=").append(k.getAlgorithm());
                        line.append(" key=").append(HexFormat.of().formatHex(k.getEncoded()));
                        Certificate[] chain = ks.getCertificateChain(alias);
                        for (int c = 0; chain != null && c < chain.length; ++c)
                            line.append(" chain=").append(sha1(chain[c].getEncoded()));
                    }
                    System.out.println(line);
                }
            } catch (Exception e) {
                System.out.println("error " + e.getClass().getSimpleName() + ": " + e.getMessage());
            }
        }
    }
}
